#pragma once
#include <string>

#include <nlohmann/json.hpp>

// The native side of the analytics bridges. On Android these are Java classes reached by
// method name; on this desktop build every call is appended as one JSON line
// {"class":…,"method":…,"args":[…]} to "analytics.jsonl" in the writable data directory,
// so that what the game would send can be read back.
namespace analytics_native {

inline constexpr const char* kThinkingManagerClass = "com.vantoro.analytics.thinking.ThinkingManager";
inline constexpr const char* kAnalyticsClass = "com.vantoro.analytics.Analytics";
// The second report channel, delivered to the same file.
inline constexpr const char* kTgaClass = "TGA";
inline constexpr const char* kFileName = "analytics.jsonl";

// Directory used when the engine has no files service; empty: none.
void SetDirectory(const std::string& dir);
// Full path of the file, or empty when there is no writable directory (no native object).
std::string FilePath();
// Whether the native object exists: a writable directory is known.
bool Available();
// Appends one call. Does nothing when not available.
void Call(const std::string& cls, const std::string& method, const nlohmann::ordered_json& args);

}  // namespace analytics_native
