#pragma once
#include <functional>
#include <memory>
#include <string>

namespace eng {
class HttpRequest;
}

// The request to the identity-check service and the reading of its reply. Nothing here logs,
// stores or reports the name or the ID number: they exist only in the request body.
namespace identity_check {

inline constexpr const char* kPackageName = "com.nidora.app.cn";
inline constexpr const char* kPath = "/anti/identity/check";
inline constexpr const char* kContentType = "application/json;charset=utf-8";
inline constexpr double kTimeoutSeconds = 15;

// MD5 (32 lower-case hex digits) of key + package + name + ID number + distinct id.
std::string Sign(const std::string& key, const std::string& packageName, const std::string& name,
                 const std::string& cardNo, const std::string& distinctId);
// The compact JSON body, members in the order the service checks: packageName, name, cardNo,
// shushuDistinctId, sign.
std::string Body(const std::string& packageName, const std::string& name, const std::string& cardNo,
                 const std::string& distinctId, const std::string& sign);

// What a reply says: verified (with the adult flag) or not.
struct Reply {
  bool verified = false;
  int adult = -1;  // 1 adult, 0 minor (another value: not finished); meaningful only when verified
};
// "code" "6000" with "records"."valid" 1 is a verification; anything else (other code, not
// valid, not JSON, members of the wrong kind) is not.
Reply ParseReply(const std::string& body);

// Outcome of one check, for the panel.
struct Result {
  bool completed = false;  // a reply arrived
  Reply reply;
  std::string error;       // why it did not complete (never holds the name or the ID)
};

// Sends one check to the configured service and calls done from Http::poll(). Without a usable
// service address (https; http only to loopback) or signing key, or without HTTP, the check fails
// at once: done is called before this returns and the result is null.
std::shared_ptr<eng::HttpRequest> Send(const std::string& name, const std::string& cardNo,
                                       std::function<void(const Result&)> done);

}  // namespace identity_check
