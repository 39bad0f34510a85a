#pragma once

// Connects the play-time protection to its panels (the identity check and the warning) and
// reports an adult's identity check as a key event.
namespace ProtectionWiring {
void Connect();
}
