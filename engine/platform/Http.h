#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace eng {

class Http;

// One HTTP transfer. Filled in by Http::poll() on the main thread; read it once done().
class HttpRequest {
 public:
  enum class Method { Get, Post };
  using Headers = std::vector<std::pair<std::string, std::string>>;

  const std::string& url() const { return url_; }
  Method method() const { return method_; }

  // Finished in any way: completed, failed, timed out or cancelled.
  bool done() const { return done_; }
  // The transfer completed and a response arrived, whatever its HTTP status.
  bool ok() const { return done_ && completed_; }
  // Download progress from 0 to 1 (1 once done).
  double progress() const;

  // Value of the first response header of that name, compared without case; empty when absent.
  std::string header(std::string_view name) const;
  bool hasHeader(std::string_view name) const;

  // Stops the transfer; the request ends cancelled and its callback is not called.
  void cancel();

  long status = 0;      // HTTP status of the final response; 0 when none arrived
  std::string body;     // response bytes
  Headers headers;      // response headers of the final response, in order
  bool timedOut = false;
  bool cancelled = false;
  // The body outgrew the request's limit (declared or as it arrived, after decoding): the
  // transfer was stopped and `body` cleared.
  bool tooLarge = false;
  std::string error;    // why it failed; empty when ok()
  // Called once from Http::poll() when the request ends (not on cancel).
  std::function<void(HttpRequest&)> onComplete;

 private:
  friend class Http;
  friend struct HttpTransfer;
  std::string url_;
  Method method_ = Method::Get;
  bool done_ = false;
  bool completed_ = false;
  uint64_t bytesNow_ = 0, bytesTotal_ = 0;
  uint64_t maxBody_ = 0;
  bool followRedirects_ = true;
  Http* owner_ = nullptr;
  void* easy_ = nullptr;          // CURL*, or the browser transfer's number
  void* requestHeaders_ = nullptr;  // curl_slist*
  std::string requestBody_;
  char errorBuffer_[256] = {};
};

// HTTP client: libcurl's multi interface on the desktop, the browser's fetch on the web. Nothing runs in the background: poll() once per
// frame moves every transfer on and delivers completions, all on the calling thread.
// Only http and https addresses are accepted, and redirects are followed only to them, only for
// a GET and only when its caller allows it: otherwise the request ends with the redirecting reply.
class Http {
 public:
  using Headers = HttpRequest::Headers;
  // Largest response body a request takes unless it names its own limit. Counted after
  // content decoding, so a small gzip reply cannot inflate past it.
  static constexpr uint64_t kDefaultMaxBody = 16ull << 20;

  Http();
  ~Http();  // cancels what is in flight
  Http(const Http&) = delete;
  Http& operator=(const Http&) = delete;

  // timeoutSeconds <= 0: no overall time limit.
  // A body longer than maxBodyBytes ends the request failed, with tooLarge set.
  std::shared_ptr<HttpRequest> get(const std::string& url, double timeoutSeconds = 0,
                                   const Headers& extraHeaders = {}, uint64_t maxBodyBytes = kDefaultMaxBody,
                                   bool followRedirects = true);
  std::shared_ptr<HttpRequest> post(const std::string& url, std::string body, const std::string& contentType,
                                    double timeoutSeconds = 0, const Headers& extraHeaders = {},
                                    uint64_t maxBodyBytes = kDefaultMaxBody);

  // Moves transfers on and calls the callbacks of those that ended. Never blocks.
  void poll();
  // Blocks (polling) until the request is done or maxSeconds of real time passed; for tools
  // and tests, never for the frame loop. True when done.
  bool wait(const std::shared_ptr<HttpRequest>& request, double maxSeconds);

  // Requests started and not yet done.
  size_t inFlight() const { return active_.size(); }
  void cancelAll();

  void setUserAgent(std::string ua) { userAgent_ = std::move(ua); }
  // Whether the address may be fetched: an http or https URL.
  static bool isAllowedUrl(std::string_view url);

 private:
  friend class HttpRequest;
  friend struct HttpTransfer;
  std::shared_ptr<HttpRequest> start(std::shared_ptr<HttpRequest> req, double timeoutSeconds,
                                     const Headers& extraHeaders, const std::string& contentType);
  void fail(const std::shared_ptr<HttpRequest>& req, std::string error);
  // Refuses (fail) a request whose address or headers may not be sent.
  bool admit(const std::shared_ptr<HttpRequest>& req, const Headers& extraHeaders, const std::string& contentType);
  void release(HttpRequest& req);
  void cancel(HttpRequest& req);

  void* multi_ = nullptr;  // CURLM*
  std::unordered_map<void*, std::shared_ptr<HttpRequest>> active_;
  // Requests refused before reaching the transport (or, on the web, ended by the browser);
  // their callbacks run at the next poll().
  std::vector<std::shared_ptr<HttpRequest>> refused_;
  std::string userAgent_ = "Petalune";
};

}  // namespace eng
