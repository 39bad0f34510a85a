/*
 * Runs the HTTP client against a real server on the loopback address, covering completed
 * transfers, time-outs, cancelling, redirects, refused requests and size limits. Requests start at
 * once, but their callbacks are delivered on the test's thread from poll() or wait(), so a test
 * may set onComplete after sending and use plain locals in it. The server answers from other
 * threads, so what it shares with the test is atomic or guarded by a mutex. Teardown drops the
 * client, wakes the waiting handler, stops the server and joins its thread, in that order.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "engine/core/Log.h"
#include "engine/platform/Http.h"

namespace {

using eng::Http;
using eng::HttpRequest;

// A real HTTP server on a free loopback port, served from its own thread.
class HttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Date", "Tue, 02 May 2023 12:15:07 GMT");
      res.set_header("X-Petal", "rose");
      res.set_content("hello world", "text/plain");
    });
    server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("X-Echo-Type", req.get_header_value("Content-Type"));
      res.set_header("X-Echo-Token", req.get_header_value("X-Token"));
      res.set_content(req.body, "application/json");
    });
    server.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      // Bounded: released at teardown, at most a few seconds.
      std::unique_lock<std::mutex> lock(mutex);
      // The predicate covers a wake-up without cause and a flag set before the wait began.
      released.wait_for(lock, std::chrono::seconds(3), [this] { return stopping; });
      res.set_content("late", "text/plain");
    });
    server.Get("/to-hello", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/hello"); });
    server.Get("/to-file", [](const httplib::Request&, httplib::Response& res) {
      res.set_redirect("file:///etc/passwd");
    });
    server.set_logger([this](const httplib::Request&, const httplib::Response&) { ++served; });
    // Binding comes before the thread starts, so the port is known and url() can be used as soon
    // as set-up ends.
    port = server.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    // Listening blocks until stop(), hence the separate thread; the loop after it holds the test
    // back until the server runs.
    thread = std::thread([this] { server.listen_after_bind(); });
    while (!server.is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }

  void TearDown() override {
    // Closes the client's kept-alive connections first, so the server stops at once.
    client.reset();
    {
      // The flag changes under the lock, so the handler cannot check it, miss the notification and
      // then sleep on.
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    released.notify_all();
    server.stop();
    thread.join();
  }

  std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port) + path; }

  httplib::Server server;
  std::thread thread;
  int port = 0;
  // Counts answered requests from the server's threads; the refusal test reads it to show that
  // nothing arrived.
  std::atomic<int> served{0};
  std::mutex mutex;
  std::condition_variable released;
  bool stopping = false;
  std::unique_ptr<Http> client = std::make_unique<Http>();
  // Refers into client and must be declared after it. TearDown resets client, so this is usable
  // only until then.
  Http& http = *client;
};

TEST_F(HttpTest, GetDeliversStatusBodyAndHeadersThroughPoll) {
  int calls = 0;
  auto req = http.get(url("/hello"), 5);
  req->onComplete = [&](HttpRequest& r) {
    ++calls;
    EXPECT_EQ(&r, req.get());
  };
  EXPECT_EQ(http.inFlight(), 1u);
  EXPECT_FALSE(req->done());

  ASSERT_TRUE(http.wait(req, 5));
  EXPECT_TRUE(req->ok());
  EXPECT_EQ(req->status, 200);
  EXPECT_EQ(req->body, "hello world");
  EXPECT_EQ(req->header("Date"), "Tue, 02 May 2023 12:15:07 GMT");
  EXPECT_EQ(req->header("date"), req->header("DATE"));
  EXPECT_EQ(req->header("x-petal"), "rose");
  EXPECT_FALSE(req->hasHeader("X-Absent"));
  EXPECT_EQ(req->progress(), 1.0);
  EXPECT_FALSE(req->timedOut);
  EXPECT_TRUE(req->error.empty());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(http.inFlight(), 0u);
  // A further poll must not deliver the completion again.
  http.poll();
  EXPECT_EQ(calls, 1);
}

TEST_F(HttpTest, NotFoundIsACompletedTransfer) {
  auto req = http.get(url("/nothing-here"), 5);
  ASSERT_TRUE(http.wait(req, 5));
  // ok() speaks of the transfer, not of the status, so callers have to look at the status as well.
  EXPECT_TRUE(req->ok());
  EXPECT_EQ(req->status, 404);
}

TEST_F(HttpTest, PostSendsBodyTypeAndHeaders) {
  const std::string body = R"({"ai":"100000000000000001","name":"张三"})";
  auto req = http.post(url("/echo"), body, "application/json; charset=utf-8", 5, {{"X-Token", "t0k"}});
  ASSERT_TRUE(http.wait(req, 5));
  ASSERT_TRUE(req->ok()) << req->error;
  EXPECT_EQ(req->status, 200);
  EXPECT_EQ(req->body, body);
  EXPECT_EQ(req->header("X-Echo-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(req->header("X-Echo-Token"), "t0k");
}

TEST_F(HttpTest, TimeOutFailsTheRequest) {
  bool called = false;
  auto started = std::chrono::steady_clock::now();
  auto req = http.get(url("/slow"), 0.3);
  req->onComplete = [&](HttpRequest& r) { called = r.timedOut; };
  ASSERT_TRUE(http.wait(req, 5));
  // The bound lies between the 0.3 s limit and the 3 s the handler may hold its answer, so passing
  // means the client gave up by itself.
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));  // it did not wait for the server
  EXPECT_FALSE(req->ok());
  EXPECT_TRUE(req->timedOut);
  EXPECT_FALSE(req->error.empty());
  EXPECT_TRUE(called);
}

TEST_F(HttpTest, CancelEndsTheRequestWithoutItsCallback) {
  bool called = false;
  auto req = http.get(url("/slow"), 5);
  req->onComplete = [&](HttpRequest&) { called = true; };
  http.poll();
  req->cancel();
  // Cancelling takes effect at once, without another poll, and the request leaves the in-flight
  // count.
  EXPECT_TRUE(req->done());
  EXPECT_TRUE(req->cancelled);
  EXPECT_FALSE(req->ok());
  EXPECT_EQ(http.inFlight(), 0u);
  http.poll();
  EXPECT_FALSE(called);
}

TEST_F(HttpTest, RedirectsAreFollowedOnlyToHttp) {
  auto good = http.get(url("/to-hello"), 5);
  ASSERT_TRUE(http.wait(good, 5));
  EXPECT_EQ(good->status, 200);
  EXPECT_EQ(good->body, "hello world");

  auto bad = http.get(url("/to-file"), 5);
  ASSERT_TRUE(http.wait(bad, 5));
  EXPECT_FALSE(bad->ok());
  // Looks for text typical of that file, to show that the redirect did not deliver its content.
  EXPECT_EQ(bad->body.find("root:"), std::string::npos);
}

TEST_F(HttpTest, RefusedRequestsNeverReachTheNetwork) {
  struct Case {
    const char* what;
    std::function<std::shared_ptr<HttpRequest>()> send;
  } cases[] = {
      {"file", [&] { return http.get("file:///etc/passwd"); }},
      {"ftp", [&] { return http.get("ftp://127.0.0.1:" + std::to_string(port) + "/hello"); }},
      {"no scheme", [&] { return http.get("127.0.0.1:" + std::to_string(port) + "/hello"); }},
      {"empty", [&] { return http.get(""); }},
      {"scheme only", [&] { return http.get("http://"); }},
      {"header injection", [&] { return http.get(url("/hello"), 5, {{"X-Token", "a\r\nX-Evil: 1"}}); }},
      {"bad header name", [&] { return http.get(url("/hello"), 5, {{"X Token", "a"}}); }},
      {"content type injection", [&] { return http.post(url("/echo"), "{}", "text/plain\r\nX-Evil: 1"); }},
  };
  for (const auto& c : cases) {
    eng::LogCapture log;
    int calls = 0;
    auto req = c.send();
    // Set after the request has already failed, yet still called: the refusal is kept until the
    // next poll, so callers handle it like any other failure.
    req->onComplete = [&](HttpRequest&) { ++calls; };
    EXPECT_TRUE(req->done()) << c.what;
    EXPECT_FALSE(req->ok()) << c.what;
    EXPECT_FALSE(req->error.empty()) << c.what;
    EXPECT_EQ(http.inFlight(), 0u) << c.what;
    http.poll();  // the failure is delivered like any other completion
    EXPECT_EQ(calls, 1) << c.what;
    EXPECT_TRUE(log.contains(spdlog::level::err, "refused")) << c.what;
  }
  // Covers all the cases together, including those whose address was valid and only a header was
  // bad.
  EXPECT_EQ(served.load(), 0);
}

TEST_F(HttpTest, CallbacksMayStartFurtherRequests) {
  std::shared_ptr<HttpRequest> second;
  auto first = http.get(url("/hello"), 5);
  // Runs while wait() is delivering the first completion, so the client must accept a new request
  // in the middle of that.
  first->onComplete = [&](HttpRequest&) { second = http.get(url("/nothing"), 5); };
  ASSERT_TRUE(http.wait(first, 5));
  ASSERT_TRUE(second);
  ASSERT_TRUE(http.wait(second, 5));
  EXPECT_EQ(second->status, 404);
}

}  // namespace

namespace {

// The gzip form of `plain`, made by the system's gzip.
std::string gzipped(const std::string& plain) {
  char name[] = "/tmp/petalune_gzXXXXXX";
  // mkstemp replaces the X characters in place, which is why the name is a writable array.
  int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  if (fd < 0) return {};
  EXPECT_EQ(write(fd, plain.data(), plain.size()), static_cast<ssize_t>(plain.size()));
  close(fd);
  std::string out;
  // With -c gzip writes to its output and leaves the input file alone, to be removed below.
  if (FILE* p = popen((std::string("gzip -c ") + name).c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  unlink(name);
  return out;
}

// Bodies past the request's limit: declared, streamed without a length, or inflated from gzip.
TEST_F(HttpTest, BodiesPastTheLimitFailTheRequestWhateverTheirForm) {
  // 65536 bytes, the number that the expected log message repeats.
  constexpr size_t kLimit = 64 * 1024;
  const std::string big(1 << 20, 'x');
  server.Get("/declared", [&](const httplib::Request&, httplib::Response& res) { res.set_content(big, "text/plain"); });
  server.Get("/stream", [&](const httplib::Request&, httplib::Response& res) {
    // Chunked: no length to refuse up front, the flood goes on until the client stops it.
    res.set_chunked_content_provider("text/plain", [](size_t offset, httplib::DataSink& sink) {
      // Sent over and over in 16 KiB pieces. The provider ends by itself at 64 MiB, so the test
      // finishes even if the client never breaks off.
      static const std::string chunk(16 * 1024, 'y');
      if (offset >= (64u << 20)) {
        sink.done();
        return true;
      }
      return sink.write(chunk.data(), chunk.size());
    });
  });
  // 8 MiB of zeros shrink to far below the limit, so a check on the received bytes alone would let
  // them through; the inflated size has to be counted.
  const std::string bomb = gzipped(std::string(8 << 20, '\0'));
  ASSERT_LT(bomb.size(), kLimit) << "the compressed form fits the limit; only its inflated form does not";
  server.Get("/gzip", [&](const httplib::Request&, httplib::Response& res) {
    res.set_header("Content-Encoding", "gzip");
    res.set_content(bomb, "application/octet-stream");
  });
  const std::string exact(kLimit, 'z');
  server.Get("/exact", [&](const httplib::Request&, httplib::Response& res) { res.set_content(exact, "text/plain"); });

  for (const char* path : {"/declared", "/stream", "/gzip"}) {
    SCOPED_TRACE(path);
    eng::LogCapture cap;
    auto req = http.get(url(path), 10, {}, kLimit);
    ASSERT_TRUE(http.wait(req, 10));
    EXPECT_FALSE(req->ok());
    EXPECT_TRUE(req->tooLarge);
    EXPECT_TRUE(req->body.empty());
    // An emptied string can keep its storage, so the capacity is checked too: a rejected body must
    // not leave a buffer larger than the limit.
    EXPECT_LE(req->body.capacity(), kLimit);
    EXPECT_TRUE(cap.contains(spdlog::level::err, "larger than 65536 bytes")) << cap.text();
  }
  // A body of exactly the limit is taken.
  auto ok = http.get(url("/exact"), 5, {}, kLimit);
  ASSERT_TRUE(http.wait(ok, 5));
  EXPECT_TRUE(ok->ok()) << ok->error;
  // The limit is inclusive: 65536 bytes pass whole.
  EXPECT_EQ(ok->body, exact);
  EXPECT_FALSE(ok->tooLarge);
}

}  // namespace
