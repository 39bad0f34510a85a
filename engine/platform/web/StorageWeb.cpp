#include <emscripten.h>

#include "engine/platform/Storage.h"

namespace eng {

namespace {
// clang-format off
// One copy at a time: a copy asked for while one runs follows it, so the newest state is
// always written last.
EM_JS(void, syncData, (), {
  const s = Module.petaluneSync || (Module.petaluneSync = {running: false, again: false, pending: 0});
  if (s.running) { s.again = true; return; }
  s.running = true;
  s.pending = 1;
  FS.syncfs(false, (err) => {
    s.running = false;
    if (err) console.warn('petalune: saving to IndexedDB failed: ' + err);
    if (s.again) { s.again = false; _eng_persist_again(); return; }
    s.pending = 0;
    if (Module.onPersisted) Module.onPersisted();
  });
});
EM_JS(int, syncPending, (), {
  const s = Module.petaluneSync;
  return s ? (s.pending + (s.again ? 1 : 0)) : 0;
});
// clang-format on
}  // namespace

void persistDataFolder() { syncData(); }
int persistsPending() { return syncPending(); }

}  // namespace eng

extern "C" EMSCRIPTEN_KEEPALIVE void eng_persist_again() { eng::persistDataFolder(); }
