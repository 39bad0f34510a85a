#pragma once

namespace eng {

// Makes what the data folder holds now last. On the desktop the folder is on disk already; the
// web's lives in the page's memory and is copied to the browser's IndexedDB, all files in one
// transaction, so a killed tab finds either the whole copy or the one before.
void persistDataFolder();
// Copies asked for and not yet finished (web; always 0 on the desktop).
int persistsPending();

}  // namespace eng
