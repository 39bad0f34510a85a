/*
 * Makes persisting a no-op on the desktop, with nothing ever pending.
 */
#include "engine/platform/Storage.h"

namespace eng {

void persistDataFolder() {}
int persistsPending() { return 0; }

}  // namespace eng
