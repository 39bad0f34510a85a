#pragma once
#include <string>

namespace eng {

// Gives LateFiles the platform's way to bring a bundle of late files into the resources folder
// at `resourcesRoot`. The desktop has every file on disk and none; the web page fetches the
// bundle from its own site and writes its files into the page's file system.
void installLateFetcher(const std::string& resourcesRoot);

}  // namespace eng
