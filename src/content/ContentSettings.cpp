/*
 * Holds the time-outs and size limits for content requests and decoding, and settles the CDN
 * address. applyResUrl leaves its result in GlobalData::resUrl, from which package and archive
 * addresses are built, so it has to run before those are formed.
 */
#include "content/ContentSettings.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include "common/GlobalData.h"
#include "common/LocalSettings.h"
#include "content/PkgCodec.h"
#include "engine/core/Services.h"
#include "engine/platform/Files.h"
#include "engine/platform/Http.h"

double ContentSettings::configTimeout = 10;
double ContentSettings::pkgTimeout = 10;
double ContentSettings::textTimeout = 2;
double ContentSettings::archiveTimeout = 5;

// A shift by 20 multiplies by 1,048,576, so these are MiB: 128ull << 20 is 134,217,728 bytes.
uint64_t ContentSettings::configMaxBytes = 1ull << 20;
uint64_t ContentSettings::pkgMaxBytes = 128ull << 20;
uint64_t ContentSettings::pictureMaxBytes = 8ull << 20;
uint64_t ContentSettings::archiveMaxBytes = 128ull << 20;
uint64_t ContentSettings::pkgBodyMaxBytes = 512ull << 20;
uint64_t ContentSettings::lzmaMemLimit = 256ull << 20;

pkgfmt::Limits ContentSettings::decodeLimits() { return {pkgBodyMaxBytes, lzmaMemLimit}; }

eng::Files* ContentSettings::files(const char* what) {
  eng::Files* f = eng::services().files;
  if (!f) spdlog::error("{}: no file system service", what);
  return f;
}

std::string ContentSettings::applyResUrl(const std::string& commandLineUrl) {
  std::string url = commandLineUrl;
  std::string from = "command line";
  // The settings file is asked only when the command line gave nothing; a command-line address
  // refused below does not fall back to it.
  if (url.empty() && LocalSettings::has("resUrl")) {
    url = LocalSettings::text("resUrl");
    if (eng::Files* f = eng::services().files) from = f->writablePath(kSettingsFile);
  }
  while (!url.empty() && url.back() == '/') url.pop_back();
  if (!url.empty() && !eng::Http::isAllowedUrl(url)) {
    spdlog::error("resUrl from {} is not an http(s) address, ignored: {}", from, url);
    url.clear();
  }
  GlobalData::resUrl = url;
  if (url.empty())
    spdlog::info("no resource CDN address: built-in and cached content only");
  else
    spdlog::info("resource CDN: {} (from {})", url, from);
  return url;
}
