/*
 * Holds the parts of the HTTP client that do not depend on the transport: building requests,
 * checking them, reading their results and cancelling them. get and post fill in a request and
 * hand it to start; admit tests its address and headers, and fail marks a rejected one done and
 * queues it in refused_. Cancelling goes from the request through its owner, which drops it from
 * active_ and releases its transport state.
 */
#include "engine/platform/Http.h"

#include <spdlog/spdlog.h>

#include "engine/platform/HttpDetail.h"

namespace eng {

using http_detail::equalsNoCase;
using http_detail::isSafeHeader;

double HttpRequest::progress() const {
  if (done_) return 1.0;
  // A total of 0 means the size is not known, so progress stays at 0 until the request is done.
  // Otherwise 50 of 200 bytes gives 0.25, and counts beyond the total are capped at 1.
  if (bytesTotal_ == 0) return 0.0;
  return std::min(1.0, static_cast<double>(bytesNow_) / static_cast<double>(bytesTotal_));
}

std::string HttpRequest::header(std::string_view name) const {
  for (const auto& [k, v] : headers)
    if (equalsNoCase(k, name)) return v;
  // A header present with an empty value gives the same result; hasHeader tells the two apart.
  return {};
}

bool HttpRequest::hasHeader(std::string_view name) const {
  return std::any_of(headers.begin(), headers.end(), [&](const auto& h) { return equalsNoCase(h.first, name); });
}

void HttpRequest::cancel() {
  // A finished request keeps its outcome, and a second cancel does nothing.
  if (done_) return;
  if (owner_) {
    owner_->cancel(*this);
  } else {
    done_ = true;
    cancelled = true;
    error = "cancelled";
  }
}

// Both transports: `release` frees what the transport holds for the request.
void Http::cancel(HttpRequest& req) {
  void* key = req.easy_;
  std::shared_ptr<HttpRequest> keep;  // the map may hold the last reference
  if (auto it = active_.find(key); it != active_.end()) {
    // Without this copy the erase could destroy `req` while the lines below still write to it.
    keep = it->second;
    active_.erase(it);
  }
  release(req);
  req.done_ = true;
  req.cancelled = true;
  req.error = "cancelled";
}

void Http::cancelAll() {
  // Starts from begin() on each pass because cancel erases the entry. The loop ends only if each
  // key equals its request's easy_, which is what cancel looks up.
  while (!active_.empty()) {
    std::shared_ptr<HttpRequest> req = active_.begin()->second;
    cancel(*req);
  }
}

bool Http::isAllowedUrl(std::string_view url) {
  auto sep = url.find("://");
  if (sep == std::string_view::npos) return false;
  std::string_view scheme = url.substr(0, sep);
  if (!equalsNoCase(scheme, "http") && !equalsNoCase(scheme, "https")) return false;
  return sep + 3 < url.size();
}

std::shared_ptr<HttpRequest> Http::get(const std::string& url, double timeoutSeconds, const Headers& extraHeaders,
                                       uint64_t maxBodyBytes, bool followRedirects) {
  auto req = std::make_shared<HttpRequest>();
  req->url_ = url;
  req->maxBody_ = maxBodyBytes;
  req->followRedirects_ = followRedirects;
  req->method_ = HttpRequest::Method::Get;
  // The empty content type makes admit skip that check.
  return start(std::move(req), timeoutSeconds, extraHeaders, "");
}

std::shared_ptr<HttpRequest> Http::post(const std::string& url, std::string body, const std::string& contentType,
                                        double timeoutSeconds, const Headers& extraHeaders, uint64_t maxBodyBytes) {
  auto req = std::make_shared<HttpRequest>();
  req->url_ = url;
  req->maxBody_ = maxBodyBytes;
  req->method_ = HttpRequest::Method::Post;
  req->requestBody_ = std::move(body);
  return start(std::move(req), timeoutSeconds, extraHeaders, contentType);
}

void Http::fail(const std::shared_ptr<HttpRequest>& req, std::string error) {
  spdlog::error("http: {} refused: {}", req->url_, error);
  req->error = std::move(error);
  req->done_ = true;
  // The request is done at once but its callback waits in this queue, which also keeps the request
  // alive until then.
  refused_.push_back(req);
}

// Stops at the first problem, so a request is failed and queued only once.
bool Http::admit(const std::shared_ptr<HttpRequest>& req, const Headers& extraHeaders,
                 const std::string& contentType) {
  if (!isAllowedUrl(req->url_)) {
    fail(req, "only http and https addresses are allowed");
    return false;
  }
  if (!contentType.empty() && !isSafeHeader("Content-Type", contentType)) {
    fail(req, "bad content type");
    return false;
  }
  for (const auto& [name, value] : extraHeaders) {
    if (!isSafeHeader(name, value)) {
      fail(req, "bad request header " + name);
      return false;
    }
  }
  return true;
}

}  // namespace eng
