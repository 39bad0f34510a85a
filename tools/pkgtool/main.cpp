// pkgtool: build, list and unpack Petalune content packages.
//   pkgtool pack --name NAME --version N --out FILE [--prefix P] DIR
//   pkgtool list FILE
//   pkgtool unpack FILE DIR
#include <CLI/CLI.hpp>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <mutex>
#include <sstream>
#include <string_view>
#include <thread>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "content/PkgCodec.h"

namespace fs = std::filesystem;

namespace {

bool readFile(const fs::path& p, std::string& out) {
  // Straight into a buffer of the file's size: no stream copies (unpack reads whole folders).
  std::FILE* f = std::fopen(p.c_str(), "rb");
  if (!f) return false;
  std::error_code ec;
  const auto size = fs::file_size(p, ec);
  out.clear();
  if (!ec) out.resize(size_t(size));
  size_t got = out.empty() ? 0 : std::fread(out.data(), 1, out.size(), f);
  out.resize(got);
  // Whatever is there beyond the size it had when asked (or all of it when unknown).
  char chunk[65536];
  for (size_t k; (k = std::fread(chunk, 1, sizeof chunk, f)) > 0;) out.append(chunk, k);
  const bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}

// Whole-file write through a temporary in the same folder, so a half-written package never
// replaces a good one.
bool writeFileAtomic(const fs::path& p, std::string_view data, std::string& error) {
  std::error_code ec;
  if (p.has_parent_path()) fs::create_directories(p.parent_path(), ec);
  fs::path tmp = p;
  tmp += ".tmp";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    if (!out) {
      error = "cannot open " + tmp.string();
      return false;
    }
    out.write(data.data(), std::streamsize(data.size()));
    out.flush();
    if (!out) {
      error = "cannot write " + tmp.string();
      out.close();
      fs::remove(tmp, ec);
      return false;
    }
  }
  fs::rename(tmp, p, ec);
  if (ec) {
    error = "cannot rename onto " + p.string() + ": " + ec.message();
    fs::remove(tmp, ec);
    return false;
  }
  return true;
}

bool hiddenSegment(const fs::path& rel) {
  for (const auto& part : rel) {
    const std::string s = part.string();
    if (!s.empty() && s[0] == '.') return true;
  }
  return false;
}

int pack(const std::string& name, int version, const std::string& outFile, const std::string& prefix,
         const std::string& dir) {
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) {
    std::cerr << "pkgtool: not a directory: " << dir << "\n";
    return 1;
  }
  std::vector<std::string> names;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (!it->is_regular_file()) continue;
    const fs::path rel = fs::relative(it->path(), dir);
    // Editor and VCS leftovers (".gitkeep", ".#file", ".swp") are not content.
    if (hiddenSegment(rel)) continue;
    names.push_back(rel.generic_string());
  }
  if (ec) {
    std::cerr << "pkgtool: cannot walk " << dir << ": " << ec.message() << "\n";
    return 1;
  }
  std::sort(names.begin(), names.end());

  std::vector<pkgfmt::Entry> entries;
  entries.reserve(names.size());
  for (const auto& rel : names) {
    pkgfmt::Entry e;
    e.name = prefix + rel;
    if (!pkgfmt::isSafeEntryName(e.name)) {
      std::cerr << "pkgtool: unsafe entry name: " << e.name << "\n";
      return 1;
    }
    if (!readFile(fs::path(dir) / rel, e.data)) {
      std::cerr << "pkgtool: cannot read " << (fs::path(dir) / rel).string() << "\n";
      return 1;
    }
    entries.push_back(std::move(e));
  }
  std::string body = pkgfmt::encodeBody(version, entries), file, error;
  if (!pkgfmt::compress(body, file, error)) {
    std::cerr << "pkgtool: " << error << "\n";
    return 1;
  }
  if (!writeFileAtomic(outFile, file, error)) {
    std::cerr << "pkgtool: " << error << "\n";
    return 1;
  }
  std::cout << "pkgtool: " << name << " v" << version << ": " << entries.size() << " entries, " << body.size()
            << " -> " << file.size() << " bytes: " << outFile << "\n";
  return 0;
}

// The package file's bytes: mapped when it can be, so that nothing is copied or zero-filled
// before the decoder reads it; read into memory otherwise (an empty file, a pipe).
class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;
  ~Input() {
    if (map_) ::munmap(map_, size_);
  }
  bool open(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
      void* m = ::mmap(nullptr, size_t(st.st_size), PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
      if (m != MAP_FAILED) {
        map_ = m;
        size_ = size_t(st.st_size);
      }
    }
    ::close(fd);
    return map_ || readFile(path, read_);
  }
  std::string_view bytes() const {
    return map_ ? std::string_view(static_cast<const char*>(map_), size_) : std::string_view(read_);
  }

 private:
  void* map_ = nullptr;
  size_t size_ = 0;
  std::string read_;
};

int list(const std::string& file) {
  Input in;
  if (!in.open(file)) {
    std::cerr << "pkgtool: cannot read " << file << "\n";
    return 1;
  }
  // Names and lengths only: the data passes through the decoder's window and is dropped.
  struct Lister : pkgfmt::BodyReader {
    int32_t version = 0;
    std::vector<std::pair<std::string, uint64_t>> entries;
    void head(int32_t v, size_t) override { version = v; }
    void entry(size_t, std::string_view name, uint64_t size) override { entries.emplace_back(name, size); }
    void data(size_t, uint64_t, std::string_view, const std::shared_ptr<const void>&) override {}
  } lister;
  std::string error;
  if (!pkgfmt::decodeStream(in.bytes(), lister, error)) {
    std::cerr << "pkgtool: " << file << ": " << error << "\n";
    return 1;
  }
  std::cout << "version " << lister.version << "\n";
  for (const auto& [name, size] : lister.entries) std::cout << name << " " << size << "\n";
  return 0;
}

// Writes all of `data` to `fd`.
bool writeAll(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t k = ::write(fd, data.data(), data.size());
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    data.remove_prefix(size_t(k));
  }
  return true;
}

// Reads exactly `n` bytes at `at`; false when the file holds fewer.
bool readAt(int fd, char* to, size_t n, uint64_t at) {
  while (n > 0) {
    const ssize_t k = ::pread(fd, to, n, off_t(at));
    if (k < 0 && errno == EINTR) continue;
    if (k <= 0) return false;
    to += k;
    n -= size_t(k);
    at += uint64_t(k);
  }
  return true;
}

// Unpacking follows the decoder: the body passes through a small window and each entry's bytes
// are written (or compared with the file there) by a few threads as they arrive, so the files
// cost little more than the decoding. Nothing takes its final name before the whole package
// decoded and checked out. Into a folder that is not there yet everything goes into a staging
// folder beside it, renamed onto it at the end; into an existing folder each entry that differs
// from its file goes to a temporary beside it, and the temporaries are renamed at the end (a
// name that comes twice ends with its last copy, as one by one). A package that fails leaves
// no file and no folder behind.
class Unpacker : public pkgfmt::BodyReader {
 public:
  // `root` is where the entries go now: the staging folder when `fresh`, else the folder itself.
  Unpacker(fs::path root, bool fresh, size_t workers) : root_(std::move(root)), fresh_(fresh), workers_(workers) {
    for (auto& w : workers_) w.thread = std::thread([this, &w] { run(w); });
  }
  Unpacker(const Unpacker&) = delete;
  Unpacker& operator=(const Unpacker&) = delete;
  ~Unpacker() { stop(false); }

  void head(int32_t, size_t) override {}

  void entry(size_t index, std::string_view name, uint64_t size) override {
    Item& it = items_.emplace_back();
    it.index = index;
    it.name = name;
    it.size = size;
    // Copies of one name go to one worker, which takes them in order.
    auto [owner, fresh] = owners_.try_emplace(it.name, 0);
    if (fresh) {
      size_t best = 0;
      for (size_t w = 1; w < workers_.size(); ++w)
        if (workers_[w].load.load(std::memory_order_relaxed) < workers_[best].load.load(std::memory_order_relaxed))
          best = w;
      owner->second = best;
    }
    it.worker = owner->second;
    push(it, Job{&it, 0, {}, nullptr, true});
  }

  void data(size_t, uint64_t offset, std::string_view bytes, const std::shared_ptr<const void>& hold) override {
    Item& it = items_.back();
    push(it, Job{&it, offset, bytes, hold, false});
  }

  // The decode is over: lets the workers finish (or drop their work when it failed).
  void stop(bool failed) {
    if (failed) aborted_ = true;
    stretchDone();
    for (auto& w : workers_) {
      {
        std::lock_guard lock(w.m);
        w.closed = true;
      }
      w.cv.notify_all();
    }
    for (auto& w : workers_)
      if (w.thread.joinable()) w.thread.join();
    for (Item& it : items_) {
      if (it.in >= 0) ::close(it.in);
      if (it.out >= 0) ::close(it.out);
      it.in = it.out = -1;
    }
  }

  // Takes back what a failed package left: temporaries and the folders made for them.
  void takeBack() {
    std::error_code ec;
    for (Item& it : items_)
      if (!it.temp.empty()) fs::remove(it.temp, ec);
    std::sort(madeDirs_.begin(), madeDirs_.end(),
              [](const fs::path& a, const fs::path& b) { return a.string().size() > b.string().size(); });
    for (const auto& d : madeDirs_) fs::remove(d, ec);  // only when empty
  }

  // Gives every entry its final name; the number that failed, each reported on stderr.
  size_t finish() {
    std::unordered_map<std::string_view, size_t> last;
    for (size_t i = 0; i < items_.size(); ++i) last[items_[i].name] = i;
    std::atomic<size_t> at{0};
    auto rename = [&] {
      for (size_t i = at++; i < items_.size(); i = at++) {
        Item& it = items_[i];
        std::error_code ec;
        if (last.find(it.name)->second != i) {
          // An earlier copy of a name that comes again: the last copy wins.
          if (!it.temp.empty()) fs::remove(it.temp, ec);
          continue;
        }
        if (it.state != Item::Written || fresh_) continue;
        const fs::path target = root_ / it.name;
        fs::rename(it.temp, target, ec);
        if (ec) {
          it.error = "cannot rename onto " + target.string() + ": " + ec.message();
          it.state = Item::Failed;
          fs::remove(it.temp, ec);
        }
      }
    };
    // Renames of different names do not depend on one another: a few threads share them.
    std::vector<std::thread> pool;
    for (size_t t = 1; t < workers_.size() && !fresh_; ++t) pool.emplace_back(rename);
    rename();
    for (auto& t : pool) t.join();
    size_t failures = 0;
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].state == Item::Failed && last.find(items_[i].name)->second == i) {
        std::cerr << "pkgtool: " << items_[i].error << "\n";
        ++failures;
      }
    return failures;
  }

  size_t entries() const { return items_.size(); }
  const std::vector<fs::path>& madeDirs() const { return madeDirs_; }

 private:
  struct Item {
    size_t index = 0, worker = 0;
    std::string name;
    uint64_t size = 0;
    enum State : char { Pending, Kept, Written, Failed } state = Pending;
    int in = -1;   // the file there, while it still matches
    int out = -1;  // what the entry is written to
    fs::path temp;
    std::string error;
  };
  struct Job {
    Item* item;
    uint64_t offset;
    std::string_view bytes;
    std::shared_ptr<const void> hold;
    bool begin;
  };
  struct Worker {
    std::mutex m;
    std::condition_variable cv;
    std::deque<Job> jobs;
    std::vector<Job> gathered;  // the decoder's own, not yet handed on
    bool closed = false;
    std::atomic<uint64_t> load{0};  // bytes queued, a file's opening counted as some
    std::thread thread;
  };
  // What opening a file costs next to writing bytes, for spreading entries over the workers.
  static constexpr uint64_t kOpenCost = 16u << 10;

  // Jobs are gathered on the decoder's thread and handed on a stretch at a time: one wake-up
  // per worker and stretch, not one per piece.
  void push(Item& it, Job job) {
    Worker& w = workers_[it.worker];
    w.load += job.begin ? kOpenCost : job.bytes.size();
    w.gathered.push_back(std::move(job));
  }

 public:
  void stretchDone() override {
    for (auto& w : workers_) {
      if (w.gathered.empty()) continue;
      {
        std::lock_guard lock(w.m);
        for (auto& job : w.gathered) w.jobs.push_back(std::move(job));
      }
      w.gathered.clear();
      w.cv.notify_one();
    }
  }

 private:

  void run(Worker& w) {
    std::string buf;
    for (;;) {
      Job job;
      {
        std::unique_lock lock(w.m);
        w.cv.wait(lock, [&] { return !w.jobs.empty() || w.closed; });
        if (w.jobs.empty()) return;
        job = std::move(w.jobs.front());
        w.jobs.pop_front();
      }
      if (!aborted_) job.begin ? begin(*job.item) : write(*job.item, job.offset, job.bytes, buf);
      w.load -= job.begin ? kOpenCost : job.bytes.size();
    }
  }

  void ensureParent(const fs::path& p) {
    const fs::path parent = p.parent_path();
    std::lock_guard lock(dirsLock_);
    if (!knownDirs_.insert(parent.string()).second) return;
    std::error_code ec;
    if (!fresh_)
      for (fs::path d = parent; !d.empty() && !fs::exists(d, ec); d = d.parent_path()) madeDirs_.push_back(d);
    fs::create_directories(parent, ec);
  }

  // Where the entry's bytes go: in the staging folder its own path; beside an existing file a
  // temporary of its own.
  bool openOut(Item& it) {
    const fs::path target = root_ / it.name;
    ensureParent(target);
    fs::path to = target;
    if (!fresh_) {
      to += ".unpack-" + std::to_string(it.index) + ".tmp";
      it.temp = to;
    }
    it.out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (it.out < 0) return fail(it, "cannot open " + to.string());
    return it.size > 0 || close(it);
  }

  bool close(Item& it) {
    const int fd = it.out;
    it.out = -1;
    if (::close(fd) != 0) return fail(it, "cannot write " + (fresh_ ? root_ / it.name : it.temp).string());
    it.state = Item::Written;
    return true;
  }

  bool fail(Item& it, std::string why) {
    std::error_code ec;
    if (it.out >= 0) ::close(it.out);
    if (it.in >= 0) ::close(it.in);
    it.out = it.in = -1;
    if (!it.temp.empty()) fs::remove(it.temp, ec);
    // Staged, a copy that failed must not leave an earlier copy or a part in its place.
    else if (fresh_) fs::remove(root_ / it.name, ec);
    it.error = std::move(why);
    it.state = Item::Failed;
    return false;
  }

  void begin(Item& it) {
    if (!fresh_) {
      // A file that already holds the entry is left alone: it is compared as the bytes come.
      const int in = ::open((root_ / it.name).c_str(), O_RDONLY | O_CLOEXEC);
      struct stat st {};
      if (in >= 0 && ::fstat(in, &st) == 0 && S_ISREG(st.st_mode) && uint64_t(st.st_size) == it.size) {
        it.in = in;
        if (it.size == 0) kept(it);
        return;
      }
      if (in >= 0) ::close(in);
    }
    openOut(it);
  }

  void kept(Item& it) {
    char extra;
    // Longer than it said (grown since): not the same.
    const bool same = ::pread(it.in, &extra, 1, off_t(it.size)) == 0;
    if (same) {
      ::close(it.in);
      it.in = -1;
      it.state = Item::Kept;
    } else if (diverge(it, it.size)) {
      close(it);
    }
  }

  // The file there matched the first `upto` bytes but not what follows: the entry is written
  // after all, those bytes taken from the file (the window that held them is gone).
  bool diverge(Item& it, uint64_t upto) {
    const int in = it.in;
    it.in = -1;
    if (!openOut(it)) return ::close(in), false;
    std::string buf(size_t(std::min<uint64_t>(upto, 1u << 20)), '\0');
    for (uint64_t at = 0; at < upto;) {
      const size_t n = size_t(std::min<uint64_t>(buf.size(), upto - at));
      if (!readAt(in, buf.data(), n, at)) {
        ::close(in);
        return fail(it, "cannot read " + (root_ / it.name).string());
      }
      if (!writeAll(it.out, std::string_view(buf.data(), n))) {
        ::close(in);
        return fail(it, "cannot write " + it.temp.string());
      }
      at += n;
    }
    ::close(in);
    return true;
  }

  void write(Item& it, uint64_t offset, std::string_view bytes, std::string& buf) {
    if (it.state != Item::Pending) return;
    const bool last = offset + bytes.size() == it.size;
    if (it.in >= 0) {
      buf.resize(std::max(buf.size(), bytes.size()));
      if (readAt(it.in, buf.data(), bytes.size(), offset) && std::memcmp(buf.data(), bytes.data(), bytes.size()) == 0) {
        if (last) kept(it);
        return;
      }
      if (!diverge(it, offset)) return;
    }
    if (it.out < 0) return;
    if (!writeAll(it.out, bytes)) {
      fail(it, "cannot write " + (fresh_ ? root_ / it.name : it.temp).string());
      return;
    }
    if (last) close(it);
  }

  const fs::path root_;
  const bool fresh_;
  std::deque<Item> items_;  // grows on the decoder's thread; workers hold pointers into it
  std::unordered_map<std::string, size_t> owners_;
  std::deque<Worker> workers_;
  std::atomic<bool> aborted_{false};
  std::mutex dirsLock_;
  std::unordered_set<std::string> knownDirs_;
  std::vector<fs::path> madeDirs_;  // folders made in an existing folder, to take back
};

// Folders from `d` up that are not there, deepest first.
std::vector<fs::path> missingFrom(fs::path d) {
  std::vector<fs::path> out;
  std::error_code ec;
  for (; !d.empty() && !fs::exists(fs::symlink_status(d, ec)); d = d.parent_path()) {
    out.push_back(d);
    if (d == d.parent_path()) break;
  }
  return out;
}

int unpack(const std::string& file, const std::string& dirArg) {
  Input in;
  if (!in.open(file)) {
    std::cerr << "pkgtool: cannot read " << file << "\n";
    return 1;
  }
  fs::path dir = fs::path(dirArg).lexically_normal();
  if (!dir.has_filename() && dir.has_parent_path()) dir = dir.parent_path();
  std::error_code ec;
  const bool fresh = !fs::exists(fs::symlink_status(dir, ec));
  fs::path stage;
  std::vector<fs::path> madeAbove;  // folders above a fresh one, made for it
  if (fresh) {
    const fs::path parent = dir.has_parent_path() ? dir.parent_path() : fs::path(".");
    madeAbove = missingFrom(parent);
    fs::create_directories(parent, ec);
    for (int n = 0; stage.empty() && n < 100; ++n) {
      fs::path s = parent / (dir.filename().string() + ".unpack-" + std::to_string(::getpid()) + "-" + std::to_string(n) + ".tmp");
      if (fs::create_directory(s, ec)) stage = s;
    }
    if (stage.empty()) {
      std::cerr << "pkgtool: cannot make a folder beside " << dir.string() << "\n";
      for (const auto& d : madeAbove) fs::remove(d, ec);
      return 1;
    }
  }
  // The decoder and two or three workers: more only contend with the decoder.
  const size_t workers = std::clamp<size_t>(std::thread::hardware_concurrency(), 2, 4) - 1;
  Unpacker unpacker(fresh ? stage : dir, fresh, workers);
  std::string error;
  const bool ok = pkgfmt::decodeStream(in.bytes(), unpacker, error);
  unpacker.stop(!ok);
  auto takeBack = [&] {
    if (fresh) fs::remove_all(stage, ec);
    else unpacker.takeBack();
    for (const auto& d : madeAbove) fs::remove(d, ec);  // only when empty
  };
  if (!ok) {
    takeBack();
    std::cerr << "pkgtool: " << file << ": " << error << "\n";
    return 1;
  }
  const size_t failures = unpacker.finish();
  if (fresh) {
    fs::rename(stage, dir, ec);
    if (ec) {
      std::cerr << "pkgtool: cannot rename onto " << dir.string() << ": " << ec.message() << "\n";
      takeBack();
      return 1;
    }
  }
  const size_t n = unpacker.entries();
  std::cout << "pkgtool: unpacked " << n - failures << " of " << n << " entries into " << dirArg << "\n";
  return failures ? 1 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  CLI::App app{"Petalune content package tool"};
  app.require_subcommand(1);

  std::string name, out, prefix, dir, file;
  int version = 1;
  auto* packCmd = app.add_subcommand("pack", "pack every file under DIR into a package");
  packCmd->add_option("--name", name, "package name (\"json\", \"game\")")->required();
  packCmd->add_option("--version", version, "package version")->required();
  packCmd->add_option("--out", out, "package file to write")->required();
  packCmd->add_option("--prefix", prefix, "text put before every entry name, e.g. \"json/\"");
  packCmd->add_option("DIR", dir, "folder to pack")->required();

  auto* listCmd = app.add_subcommand("list", "print the version and every entry with its data length");
  listCmd->add_option("FILE", file, "package file")->required();

  std::string unpackDir;
  auto* unpackCmd = app.add_subcommand("unpack", "write every entry under DIR");
  unpackCmd->add_option("FILE", file, "package file")->required();
  unpackCmd->add_option("DIR", unpackDir, "destination folder")->required();

  CLI11_PARSE(app, argc, argv);
  if (*packCmd) return pack(name, version, out, prefix, dir);
  if (*listCmd) return list(file);
  return unpack(file, unpackDir);
}
