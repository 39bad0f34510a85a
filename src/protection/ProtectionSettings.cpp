/*
 * Reads the protection's settings and normalises the addresses among them. Hosts lose their
 * trailing slashes so that a path beginning with a slash can be appended directly, and page
 * addresses are put on https. IsSecureOrLoopback makes a separate decision on a finished address:
 * it takes the text apart by hand and answers without changing it.
 */
#include "protection/ProtectionSettings.h"

#include <spdlog/spdlog.h>

#include <cctype>

#include "BuildConfig.h"
#include "common/LocalSettings.h"

namespace protection_settings {

namespace {

std::string trimSlash(std::string s) {
  while (!s.empty() && s.back() == '/') s.pop_back();
  return s;
}

bool startsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

// Host "h/" with path "/p" becomes "h/p" behind https; a plain http prefix, 7 characters long, is
// cut off first.
std::string httpsPage(std::string host, std::string_view path) {
  host = trimSlash(std::move(host));
  if (startsWith(host, "https://")) return host + std::string(path);
  if (startsWith(host, "http://")) host = host.substr(7);
  return "https://" + host + std::string(path);
}

}  // namespace

std::string TimeServerUrl() { return LocalSettings::text(kTimeServer); }
std::string IdentityCheckHost() { return trimSlash(LocalSettings::text(kIdentityHost)); }
std::string BypassName() { return LocalSettings::text(kBypassName); }
bool ForceOn() { return LocalSettings::flag(kForceOn, false); }

std::string SignKey() {
  const std::string key = LocalSettings::text(kSignKey);
  bool ok = key.size() == 32;
  for (char c : key) ok = ok && (std::isdigit(static_cast<unsigned char>(c)) || (c >= 'a' && c <= 'f'));
  if (ok) return key;
  // Never the value itself: it is a secret shared with the service.
  spdlog::error("setting {} is {}: the identity check cannot sign its requests", kSignKey,
                key.empty() ? "not set" : "not 32 lower-case hex digits");
  return {};
}

std::string PolicyPageUrl(std::string_view path) {
  return httpsPage(LocalSettings::text(kPolicyHost, build_config::kPolicyHost), path);
}

std::string NoticePageUrl(std::string_view path) {
  return httpsPage(LocalSettings::text(kNoticeHost, "https://www.gov.cn"), path);
}

bool IsSecureOrLoopback(std::string_view url) {
  // Lowered first because scheme and host names ignore case.
  std::string lower;
  for (char c : url) lower += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The prefix alone is 8 characters, so this demands something after it.
  if (startsWith(lower, "https://")) return lower.size() > 8;
  if (!startsWith(lower, "http://")) return false;
  std::string_view rest = std::string_view(lower).substr(7);
  // The host ends at the port, the path, a query or a fragment; user info is refused outright
  // so "http://127.0.0.1@elsewhere" cannot pass.
  const size_t end = rest.find_first_of("/?#");
  std::string_view authority = rest.substr(0, end);
  if (authority.find('@') != std::string_view::npos) return false;
  std::string_view host;
  if (startsWith(authority, "[")) {
    const size_t close = authority.find(']');
    if (close == std::string_view::npos) return false;
    // The brackets stay part of the host, since the colons of an IPv6 address would otherwise look
    // like the start of a port.
    host = authority.substr(0, close + 1);
    std::string_view after = authority.substr(close + 1);
    if (!after.empty() && after[0] != ':') return false;
  } else {
    host = authority.substr(0, authority.find(':'));
  }
  // Compared whole, so a longer name that merely begins with "localhost" is refused.
  return host == "127.0.0.1" || host == "localhost" || host == "[::1]";
}

}  // namespace protection_settings
