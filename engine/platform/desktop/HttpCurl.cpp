// The desktop transport of Http: libcurl's multi interface.
#include <curl/curl.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "engine/platform/Http.h"
#include "engine/platform/HttpDetail.h"

namespace eng {

using http_detail::trim;

// Stops a body at the request's limit: curl ends a transfer whose callback takes less than it
// was given.
struct HttpTransfer {
  // Each chunk is checked before it is appended, so body never grows past maxBody_. With a limit
  // of 1000 and 900 bytes held, a chunk of 200 makes 1100: the 900 are dropped and 0 is returned.
  // curl reports that only as a write error, so poll() goes by tooLarge to tell it from other
  // failures.
  static size_t onBody(char* data, size_t size, size_t n, void* user) {
    auto* r = static_cast<HttpRequest*>(user);
    const size_t len = size * n;
    if (r->body.size() + len > r->maxBody_) {
      r->tooLarge = true;
      r->body.clear();
      r->body.shrink_to_fit();
      return 0;
    }
    r->body.append(data, len);
    return len;
  }
  static int onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t);
};

namespace {

// curl hands over one header line per call, not null-terminated, so the view takes its length from
// size * n. The split is at the first colon, which leaves later colons in the value; the blank
// line that ends the headers has none and is skipped.
size_t onHeader(char* data, size_t size, size_t n, void* user) {
  auto* req = static_cast<HttpRequest*>(user);
  std::string_view line(data, size * n);
  // Each response (after a redirect, or a 100 Continue) starts with its status line.
  if (line.substr(0, 5) == "HTTP/") {
    req->headers.clear();
  } else if (auto colon = line.find(':'); colon != std::string_view::npos) {
    req->headers.emplace_back(std::string(trim(line.substr(0, colon))), std::string(trim(line.substr(colon + 1))));
  }
  return size * n;
}

void globalInit() {
  // A second thread that gets here during the first call waits until curl is ready; later calls
  // return at once.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

// curl's view of a transfer's progress.
int HttpTransfer::onProgress(void* user, curl_off_t dlTotal, curl_off_t dlNow, curl_off_t, curl_off_t) {
  auto* r = static_cast<HttpRequest*>(user);
  // Clamped before the cast, as a negative count would turn into a huge unsigned one. curl gives a
  // total of 0 while the length is unknown, and a return value other than 0 would abort the
  // transfer.
  r->bytesNow_ = static_cast<uint64_t>(std::max<curl_off_t>(0, dlNow));
  r->bytesTotal_ = static_cast<uint64_t>(std::max<curl_off_t>(0, dlTotal));
  return 0;
}

// curl and its TLS library start with the first request that is sent, not with the game:
// a run with no content server never needs them.
Http::Http() = default;

Http::~Http() {
  // Transfers end before the multi handle goes, because release() still has to detach their easy
  // handles from it. What waits in refused_ is dropped without its callback.
  cancelAll();
  refused_.clear();
  if (multi_) curl_multi_cleanup(static_cast<CURLM*>(multi_));
}

// The request comes back on every path, so a caller learns of failure from the request and not
// from the return value. Once curl has accepted the transfer, active_ shares ownership of it until
// poll() sees it end.
std::shared_ptr<HttpRequest> Http::start(std::shared_ptr<HttpRequest> req, double timeoutSeconds,
                                         const Headers& extraHeaders, const std::string& contentType) {
  if (!admit(req, extraHeaders, contentType)) return req;
  // Made once and kept for later requests; after a failure multi_ is still null, so the next
  // request tries again.
  if (!multi_) {
    globalInit();
    multi_ = curl_multi_init();
    if (!multi_) spdlog::error("http: the transfer engine could not be created; the request fails");
  }
  CURL* easy = multi_ ? curl_easy_init() : nullptr;
  if (!easy) {
    fail(req, "transfer could not be created");
    return req;
  }

  curl_easy_setopt(easy, CURLOPT_URL, req->url_.c_str());
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  // A POST body is never re-sent to an address its caller did not choose (a 307 or 308 would).
  const bool follow = req->followRedirects_ && req->method_ == HttpRequest::Method::Get;
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, follow ? 1L : 0L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  curl_easy_setopt(easy, CURLOPT_USERAGENT, userAgent_.c_str());
  // curl keeps this pointer and does not copy the text out, so the request has to outlive the easy
  // handle.
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, req->errorBuffer_);
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, HttpTransfer::onBody);
  // A Content-Length past the limit is refused before any of the body is read.
  if (req->maxBody_ < uint64_t(INT64_MAX))
    curl_easy_setopt(easy, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(req->maxBody_));
  // The callbacks get a raw pointer. It stays valid because active_ holds the request, and poll()
  // takes its own reference before it erases that entry.
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, req.get());
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, req.get());
  // curl calls the progress function only when this option is 0.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, HttpTransfer::onProgress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, req.get());
  // The limit covers the whole transfer, connecting included: 2.5 seconds become 2500 ms. Zero or
  // less sets no limit.
  if (timeoutSeconds > 0) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(timeoutSeconds * 1000.0));

  curl_slist* headers = nullptr;
  for (const auto& [name, value] : extraHeaders) headers = curl_slist_append(headers, (name + ": " + value).c_str());
  if (req->method_ == HttpRequest::Method::Post) {
    curl_easy_setopt(easy, CURLOPT_POST, 1L);
    // curl does not copy the body, so requestBody_ must stay unchanged until release(). The
    // explicit size below lets it contain zero bytes.
    curl_easy_setopt(easy, CURLOPT_POSTFIELDS, req->requestBody_.data());
    curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(req->requestBody_.size()));
    if (!contentType.empty()) headers = curl_slist_append(headers, ("Content-Type: " + contentType).c_str());
    // No "100 Continue" round trip before larger bodies.
    headers = curl_slist_append(headers, "Expect:");
  }
  if (headers) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);

  CURLMcode mc = curl_multi_add_handle(static_cast<CURLM*>(multi_), easy);
  if (mc != CURLM_OK) {
    // Nothing has been stored in the request yet, so release() could not free these two; they are
    // freed here.
    curl_slist_free_all(headers);
    curl_easy_cleanup(easy);
    fail(req, curl_multi_strerror(mc));
    return req;
  }
  req->easy_ = easy;
  // curl uses the list without copying it, so it is kept here and freed only after the easy
  // handle.
  req->requestHeaders_ = headers;
  req->owner_ = this;
  active_[easy] = req;
  return req;
}

// The easy handle must leave the multi handle before its cleanup, and the header list goes last
// because the handle refers to it. The nulled fields make a second call harmless. The entry in
// active_ is left to the caller.
void Http::release(HttpRequest& req) {
  CURL* easy = static_cast<CURL*>(req.easy_);
  if (easy) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), easy);
    curl_easy_cleanup(easy);
  }
  curl_slist_free_all(static_cast<curl_slist*>(req.requestHeaders_));
  req.easy_ = nullptr;
  req.requestHeaders_ = nullptr;
  req.owner_ = nullptr;
}

void Http::poll() {
  std::vector<std::shared_ptr<HttpRequest>> finished;
  // The swap empties refused_, so whatever a callback adds to it during this pass waits for the
  // next poll.
  finished.swap(refused_);

  if (multi_ && !active_.empty()) {
    int running = 0;
    curl_multi_perform(static_cast<CURLM*>(multi_), &running);
    int left = 0;
    while (CURLMsg* msg = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
      if (msg->msg != CURLMSG_DONE) continue;
      auto it = active_.find(msg->easy_handle);
      if (it == active_.end()) continue;
      std::shared_ptr<HttpRequest> req = it->second;
      active_.erase(it);
      // The message is valid only until its handle is removed, so result and status are read
      // before release().
      CURLcode result = msg->data.result;
      long status = 0;
      curl_easy_getinfo(msg->easy_handle, CURLINFO_RESPONSE_CODE, &status);
      req->status = status;
      // This is the refusal by declared length; a body that outgrows the limit on the way has set
      // the flag in onBody().
      if (result == CURLE_FILESIZE_EXCEEDED) req->tooLarge = true;
      if (result == CURLE_OK && !req->tooLarge) {
        req->completed_ = true;
      } else if (req->tooLarge) {
        req->body.clear();
        req->error = "response body larger than " + std::to_string(req->maxBody_) + " bytes";
        spdlog::error("http: {}: {}", req->url_, req->error);
      } else {
        req->timedOut = result == CURLE_OPERATION_TIMEDOUT;
        // The buffer has the more precise text, but curl does not fill it for every error.
        req->error = req->errorBuffer_[0] ? req->errorBuffer_ : curl_easy_strerror(result);
      }
      release(*req);
      req->done_ = true;
      finished.push_back(std::move(req));
    }
  }

  // Callbacks run last: they may start or cancel requests.
  for (auto& req : finished) {
    if (!req->onComplete) continue;
    // Moved to a local, so the function stays alive while it runs even if it sets onComplete anew.
    auto callback = std::move(req->onComplete);
    try {
      callback(*req);
    } catch (const std::exception& e) {
      spdlog::error("http: completion of {} failed: {}", req->url_, e.what());
    }
  }
}

bool Http::wait(const std::shared_ptr<HttpRequest>& request, double maxSeconds) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  // The loop also goes on while refused_ holds anything, so completions queued there are delivered
  // even if this request is already done. Callbacks of other requests run in here too.
  while (!request->done() || !refused_.empty()) {
    if (std::chrono::steady_clock::now() >= deadline) break;
    // Sleeps for at most 20 ms and wakes early on network activity, so the deadline is checked
    // often without a busy loop.
    if (multi_ && !active_.empty()) curl_multi_poll(static_cast<CURLM*>(multi_), nullptr, 0, 20, nullptr);
    poll();
  }
  return request->done();
}

}  // namespace eng
