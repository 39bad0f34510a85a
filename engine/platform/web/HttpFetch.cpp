// The web transport of Http: the browser's fetch. Replies arrive between frames, from the
// browser's event loop; poll() hands them on in the frame as the desktop's transport does.
// A browser cannot stop a redirect and still show it: a request that may not follow one ends
// failed when the server redirects.
#include <emscripten.h>
#include <nlohmann/json.hpp>
#include <spdlog/spdlog.h>

#include <cstdint>
#include <unordered_map>

#include "engine/platform/Http.h"
#include "engine/platform/HttpDetail.h"

namespace eng {

namespace {

// clang-format off
EM_JS(void, fetchStart, (int id, const char* url, const char* method, const char* headersJson,
                         const char* body, int bodyLen, double timeoutMs, int follow, double maxBody), {
  const transfers = Module.petaluneTransfers || (Module.petaluneTransfers = {});
  const ctl = new AbortController();
  const t = {ctl: ctl, timedOut: false, cancelled: false, timer: 0};
  transfers[id] = t;
  if (timeoutMs > 0) t.timer = setTimeout(() => { t.timedOut = true; ctl.abort(); }, timeoutMs);
  const init = {method: UTF8ToString(method), headers: JSON.parse(UTF8ToString(headersJson)),
                signal: ctl.signal, redirect: follow ? 'follow' : 'manual', credentials: 'omit'};
  if (init.method === 'POST') init.body = HEAPU8.slice(body, body + bodyLen);
  const finish = (status, bytes, headers, error, tooLarge) => {
    clearTimeout(t.timer);
    delete transfers[id];
    if (t.cancelled) return;
    const n = bytes ? bytes.length : 0;
    const p = _malloc(Math.max(1, n));
    if (n) HEAPU8.set(bytes, p);
    const h = stringToNewUTF8(headers);
    const e = stringToNewUTF8(error);
    _eng_http_finished(id, status, p, n, h, e, t.timedOut ? 1 : 0, tooLarge ? 1 : 0);
    _free(p); _free(h); _free(e);
  };
  fetch(UTF8ToString(url), init).then(async (r) => {
    if (r.type === 'opaqueredirect') return finish(0, null, '', 'redirect not followed', false);
    const lines = [];
    r.headers.forEach((v, k) => lines.push(k + ': ' + v));
    const declared = Number(r.headers.get('content-length') || 0);
    if (declared > maxBody) { ctl.abort(); return finish(r.status, null, lines.join('\n'), 'too large', true); }
    const bytes = new Uint8Array(await r.arrayBuffer());
    if (bytes.length > maxBody) return finish(r.status, null, lines.join('\n'), 'too large', true);
    finish(r.status, bytes, lines.join('\n'), '', false);
  }).catch((err) => finish(0, null, '', t.timedOut ? 'timed out' : String(err && err.message || err), false));
});

// The flag is set before the abort, because the abort makes the fetch fail and finish() then has
// to see it: it clears the timer and the record but does not call into C++. An id whose transfer
// has ended has no record and is ignored.
EM_JS(void, fetchCancel, (int id), {
  const t = Module.petaluneTransfers && Module.petaluneTransfers[id];
  if (!t) return;
  t.cancelled = true;
  t.ctl.abort();
});
// clang-format on

std::unordered_map<int, Http*>& owners() {
  // The script brings back only an id; this map leads from it to the Http that started the
  // transfer.
  static std::unordered_map<int, Http*> m;
  return m;
}
// Starts at 1 because key(0) would be a null pointer, which release() takes to mean that there is
// no transfer.
int nextId = 1;

// The id itself is stored in the pointer's bits, to serve as easy_ and as the key of active_. It
// must never be dereferenced.
void* key(int id) { return reinterpret_cast<void*>(static_cast<intptr_t>(id)); }

}  // namespace

struct HttpTransfer {
  // Runs from the browser's event loop, fills in the request and leaves its callback to poll().
  // The script frees body, headers and error right after the call, so all that is kept is copied
  // here.
  static void finished(int id, int status, const char* body, int bodyLen, const char* headers, const char* error,
                       bool timedOut, bool tooLarge) {
    auto owner = owners().find(id);
    // A released request has no entry any more, so its late reply ends here. Erasing the entry
    // below means an id is delivered at most once.
    if (owner == owners().end()) return;
    Http& http = *owner->second;
    owners().erase(owner);
    auto it = http.active_.find(key(id));
    if (it == http.active_.end()) return;
    // Takes a reference before the erase, which might otherwise destroy the request.
    std::shared_ptr<HttpRequest> req = it->second;
    http.active_.erase(it);
    req->status = status;
    std::string_view all(headers);
    while (!all.empty()) {
      size_t nl = all.find('\n');
      // The last line has no newline: nl is then npos, substr takes all that is left and the next
      // step empties the view, which ends the loop. "a: 1\nb: 2" gives "a: 1", then "b: 2".
      std::string_view line = all.substr(0, nl);
      all = nl == std::string_view::npos ? std::string_view() : all.substr(nl + 1);
      if (auto colon = line.find(':'); colon != std::string_view::npos)
        req->headers.emplace_back(std::string(http_detail::trim(line.substr(0, colon))),
                                  std::string(http_detail::trim(line.substr(colon + 1))));
    }
    // Tested before error, since the script sends an error text in this case too; the message here
    // replaces it and names the limit.
    if (tooLarge) {
      req->tooLarge = true;
      req->error = "response body larger than " + std::to_string(req->maxBody_) + " bytes";
      spdlog::error("http: {}: {}", req->url_, req->error);
    } else if (error[0] != '\0') {
      req->timedOut = timedOut;
      req->error = error;
    } else {
      // The length is passed along because a body may contain zero bytes.
      req->body.assign(body, static_cast<size_t>(bodyLen));
      req->completed_ = true;
    }
    // The script has already deleted its record, so nothing is left to cancel; a null easy_ tells
    // release() so.
    req->easy_ = nullptr;
    req->owner_ = nullptr;
    req->done_ = true;
    // refused_ serves as the queue for finished requests as well, so both kinds get their callback
    // from poll().
    http.refused_.push_back(std::move(req));
  }
};

Http::Http() = default;

Http::~Http() {
  cancelAll();
  // Completions still queued are dropped without their callbacks.
  refused_.clear();
}

// The request is entered in owners() and active_ under one id before the fetch begins, as
// finished() needs both to find it. The reply cannot come during this call: promise handlers run
// only after control returns to the browser.
std::shared_ptr<HttpRequest> Http::start(std::shared_ptr<HttpRequest> req, double timeoutSeconds,
                                         const Headers& extraHeaders, const std::string& contentType) {
  if (!admit(req, extraHeaders, contentType)) return req;
  nlohmann::json headers = nlohmann::json::object();
  // A JSON object holds one value for a name, so of repeated headers the last one is sent.
  for (const auto& [name, value] : extraHeaders) headers[name] = value;
  if (req->method_ == HttpRequest::Method::Post && !contentType.empty()) headers["Content-Type"] = contentType;
  // A POST never follows a redirect; fetchStart() then asks for manual handling and reports the
  // redirect as an error.
  const bool follow = req->followRedirects_ && req->method_ == HttpRequest::Method::Get;
  const int id = nextId++;
  owners()[id] = this;
  req->easy_ = key(id);
  req->owner_ = this;
  active_[key(id)] = req;
  // The script copies the strings and the body before it returns, so the temporary JSON text lives
  // long enough. The replace handler puts a substitute for invalid UTF-8 in a header, where dump()
  // would otherwise throw.
  fetchStart(id, req->url_.c_str(), req->method_ == HttpRequest::Method::Post ? "POST" : "GET",
             headers.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace).c_str(),
             req->requestBody_.data(), static_cast<int>(req->requestBody_.size()),
             timeoutSeconds > 0 ? timeoutSeconds * 1000.0 : 0, follow ? 1 : 0, static_cast<double>(req->maxBody_));
  return req;
}

void Http::release(HttpRequest& req) {
  if (req.easy_) {
    const int id = static_cast<int>(reinterpret_cast<intptr_t>(req.easy_));
    // With the id gone from owners(), a reply that still arrives finds no owner and changes
    // nothing.
    owners().erase(id);
    fetchCancel(id);
  }
  req.easy_ = nullptr;
  req.owner_ = nullptr;
}

void Http::poll() {
  std::vector<std::shared_ptr<HttpRequest>> finished;
  // Requests that callbacks add to refused_ go into the emptied list and wait for the next poll.
  finished.swap(refused_);
  // Callbacks run last: they may start or cancel requests.
  for (auto& req : finished) {
    if (!req->onComplete) continue;
    // Taken out of the request first, so the callback may set a new onComplete without destroying
    // itself.
    auto callback = std::move(req->onComplete);
    try {
      callback(*req);
    } catch (const std::exception& e) {
      spdlog::error("http: completion of {} failed: {}", req->url_, e.what());
    }
  }
}

// The page cannot block: replies come only once control is back with the browser.
bool Http::wait(const std::shared_ptr<HttpRequest>& request, double) {
  // Polls once and returns, whatever time was allowed, so false often means that the transfer is
  // still running.
  poll();
  return request->done();
}

}  // namespace eng

// Called by finish() in fetchStart() with pointers into the heap. Only script calls it, so without
// KEEPALIVE the linker could drop it.
extern "C" EMSCRIPTEN_KEEPALIVE void eng_http_finished(int id, int status, const char* body, int bodyLen,
                                                       const char* headers, const char* error, int timedOut,
                                                       int tooLarge) {
  eng::HttpTransfer::finished(id, status, body, bodyLen, headers, error, timedOut != 0, tooLarge != 0);
}
