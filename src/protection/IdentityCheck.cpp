/*
 * Sends a player's name and card number to a configured service as a signed JSON POST and turns
 * the reply into a verdict. Send checks the settings and the HTTP client first, then signs, builds
 * the body and posts; the completion callback passes a successful reply through ParseReply. Both a
 * refusal to send and a finished request reach the caller through the same done callback.
 */
#include "protection/IdentityCheck.h"

#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <cstdint>

#include "analytics/VantAnalytics.h"
#include "content/CFunc.h"
#include "engine/core/Services.h"
#include "engine/platform/Http.h"
#include "protection/ProtectionSettings.h"
#include "engine/core/JsonDepth.h"

namespace identity_check {

// The fields are joined without separators, so their order is part of the signature.
std::string Sign(const std::string& key, const std::string& packageName, const std::string& name,
                 const std::string& cardNo, const std::string& distinctId) {
  return CFunc::CommonMD5(key + packageName + name + cardNo + distinctId);
}

std::string Body(const std::string& packageName, const std::string& name, const std::string& cardNo,
                 const std::string& distinctId, const std::string& sign) {
  nlohmann::ordered_json j;
  j["packageName"] = packageName;
  j["name"] = name;
  j["cardNo"] = cardNo;
  j["shushuDistinctId"] = distinctId;
  j["sign"] = sign;
  // With the replace handler, invalid UTF-8 in a typed name becomes a replacement character; the
  // default handler would throw here.
  return j.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

Reply ParseReply(const std::string& body) {
  Reply r;
  auto j = eng::parseOutsideJson<nlohmann::json>(body, "the identity check's reply");
  if (!j.is_object()) return r;
  auto code = j.find("code");
  // The code must be the string "6000"; a numeric 6000 returns the default Reply, as does
  // malformed JSON.
  if (code == j.end() || !code->is_string() || code->get<std::string>() != "6000") return r;
  auto rec = j.find("records");
  if (rec == j.end() || !rec->is_object()) return r;
  auto valid = rec->find("valid");
  auto adult = rec->find("adult");
  if (valid == rec->end() || !valid->is_number_integer() || valid->get<int64_t>() != 1) return r;
  if (adult == rec->end() || !adult->is_number_integer()) return r;
  const int64_t a = adult->get<int64_t>();
  // Checked before the narrowing cast: 2147483648 is rejected here instead of turning into some
  // other int.
  if (a < INT32_MIN || a > INT32_MAX) return r;
  // Stored as given: a value other than 0 or 1 leaves the check unfinished for the panel.
  r.verified = true;
  r.adult = static_cast<int>(a);
  return r;
}

std::shared_ptr<eng::HttpRequest> Send(const std::string& name, const std::string& cardNo,
                                       std::function<void(const Result&)> done) {
  // Runs done before Send returns, and the caller then gets a null request. It captures done by
  // reference, so it must not be used once done has been moved into onComplete.
  auto fail = [&](std::string why) {
    spdlog::error("identity check not sent: {}", why);
    Result r;
    r.error = std::move(why);
    if (done) done(r);
    return std::shared_ptr<eng::HttpRequest>();
  };
  const std::string host = protection_settings::IdentityCheckHost();
  if (host.empty()) return fail(std::string("no service address (setting ") + protection_settings::kIdentityHost + ")");
  const std::string url = host + kPath;
  if (!protection_settings::IsSecureOrLoopback(url))
    return fail("the service address is not https (plain http only to this machine): " + host);
  const std::string key = protection_settings::SignKey();
  if (key.empty()) return fail("no signing key");
  eng::Http* http = eng::services().http;
  if (!http) return fail("no HTTP client");

  const std::string distinctId = NuvaSDK::Analytics::getThinkDataDistinctId();
  const std::string sign = Sign(key, kPackageName, name, cardNo, distinctId);
  auto req = http->post(url, Body(kPackageName, name, cardNo, distinctId, sign), kContentType, kTimeoutSeconds, {},
                        64 * 1024);
  req->onComplete = [done = std::move(done)](eng::HttpRequest& r) {
    Result res;
    // completed only says the request succeeded; a refused identity also has it true, with
    // reply.verified not set.
    res.completed = r.ok();
    if (res.completed) res.reply = ParseReply(r.body);
    else res.error = r.error.empty() ? "no reply" : r.error;
    if (done) done(res);
  };
  return req;
}

}  // namespace identity_check
