/*
 * Installs no late fetcher on the desktop and ignores the folder given.
 */
#include "engine/platform/LateFetch.h"

namespace eng {

void installLateFetcher(const std::string&) {}

}  // namespace eng
