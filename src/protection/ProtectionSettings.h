#pragma once
#include <string>
#include <string_view>

// Where the play-time protection and the identity check reach out to, and the few switches of
// an installation, all from LocalSettings (settings.json, --set key=value).
namespace protection_settings {

// Keys.
inline constexpr const char* kTimeServer = "fcmTimeServer";        // URL whose replies carry a Date header
inline constexpr const char* kIdentityHost = "identityCheckHost";  // base URL of the identity-check service
inline constexpr const char* kSignKey = "identitySignKey";         // 32 lower-case hex digits
inline constexpr const char* kPolicyHost = "policyHost";           // host of the policy pages
inline constexpr const char* kNoticeHost = "noticeHost";           // host of the government notice page
inline constexpr const char* kBypassName = "identityBypassName";   // empty: no bypass
inline constexpr const char* kForceOn = "protectionForceOn";       // test switch: protection on whatever the file says

std::string TimeServerUrl();
std::string IdentityCheckHost();
// The signing key when it is 32 lower-case hex digits; empty (with an error logged once) otherwise.
std::string SignKey();
std::string BypassName();
bool ForceOn();

// https://<policy host><path>; a bare host or an http address is taken over https.
std::string PolicyPageUrl(std::string_view path);
std::string NoticePageUrl(std::string_view path);

// An address the game may send protected data to or trust a time from: https anywhere, plain
// http only to this machine (loopback test servers).
bool IsSecureOrLoopback(std::string_view url);

}  // namespace protection_settings
