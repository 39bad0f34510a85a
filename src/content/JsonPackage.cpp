#include "content/JsonPackage.h"

#include <cctype>
#include <filesystem>
#include <optional>
#include <set>

#include <spdlog/spdlog.h>

#include "content/ContentSettings.h"
#include "content/PkgCodec.h"
#include "engine/platform/FileBatch.h"
#include "engine/platform/Files.h"

nlohmann::ordered_json PkgInfo::toJson() const {
  nlohmann::ordered_json j = nlohmann::ordered_json::object();
  j["pkgver"] = pkgver;
  j["size"] = size;
  j["list"] = list;
  nlohmann::ordered_json d = nlohmann::ordered_json::object();
  for (const auto& name : list) {
    auto it = data.find(name);
    d[name] = it == data.end() ? std::string() : it->second;
  }
  j["data"] = d;
  return j;
}

namespace {

bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != std::tolower(static_cast<unsigned char>(prefix[i])))
      return false;
  return true;
}

// Why an entry can never be written where it names, whatever the disk: it is then skipped for
// good (logged) and the package still finishes. Nothing for an entry that may be written.
std::optional<std::string> entryProblem(const std::string& root, std::string_view name) {
  namespace fs = std::filesystem;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (end - start > 255) return std::string("a part of its name is longer than 255 bytes");
    start = end + 1;
  }
  const fs::path target = root + "/" + std::string(name);
  std::error_code ec;
  if (fs::is_directory(fs::symlink_status(target, ec))) return std::string("a folder of that name is there");
  // A link already in the data folder would carry the file elsewhere: the folder it really goes
  // into must be inside the data folder.
  const fs::path realRoot = fs::weakly_canonical(root, ec);
  if (ec) return std::nullopt;
  const fs::path realDir = fs::weakly_canonical(target.parent_path(), ec);
  if (ec) return std::nullopt;
  auto r = realRoot.begin();
  auto d = realDir.begin();
  for (; r != realRoot.end(); ++r, ++d)
    if (d == realDir.end() || *d != *r) return std::string("a link in the data folder would put it outside");
  return std::nullopt;
}

}  // namespace

bool JsonPackage::isGameFile(std::string_view name) {
  // The path as the file system resolves it: "." and empty segments fall away.
  std::string path;
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view seg = name.substr(start, end - start);
    if (!seg.empty() && seg != ".") {
      if (!path.empty()) path += '/';
      path += seg;
    }
    start = end + 1;
  }
  // The settings store (with its journal and the copies set aside), the save tables, the
  // content settings, the log, the analytics queue, and the caches of packages, their
  // completion markers and archives: none of them is content. Compared without case, for file
  // systems that ignore it.
  static constexpr std::string_view kOwn[] = {"settings.db", "settings.json", "gamedb", "petalune.log",
                                              "analytics.jsonl", "res/data", "ArchiveCache"};
  for (std::string_view own : kOwn) {
    if (!startsWithNoCase(path, own)) continue;
    // "gamedb" and "gamedb/x" are the folder; "settings.db-journal" and "petalune.log.1" are
    // files beside the store and the log.
    const bool isFolder = own == "gamedb" || own == "res/data" || own == "ArchiveCache";
    if (!isFolder || path.size() == own.size() || path[own.size()] == '/') return true;
  }
  return path.empty();
}

std::string JsonPackage::markerText(const PkgInfo& info) {
  // Entry names are bytes from outside: one that is not UTF-8 is written replaced, not thrown at.
  return info.toJson().dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::string JsonPackage::markerPath(const std::string& writableDir, int32_t pkgver, const std::string& filename) {
  return writableDir + "/res/data/" + std::to_string(pkgver) + "/" + filename + ".dataok";
}

namespace {

// The files of a non-"json" package, told entry by entry in body order. The first copy of a
// name is the package's, a repeat is skipped; an entry that would replace one of the game's
// own files or can never be written is skipped; the others are written into one batch. What
// was skipped is logged only once the package is known good.
class PackageFiles : public pkgfmt::BodyReader {
 public:
  PackageFiles(std::string root, std::string filename) : root_(std::move(root)), filename_(std::move(filename)) {}

  void head(int32_t version, size_t count) override {
    info_.pkgver = version;
    info_.size = static_cast<int32_t>(count);
  }

  void entry(size_t, std::string_view name, uint64_t size) override {
    writing_ = false;
    if (!seen_.emplace(name).second) {
      later_.push_back(fmt::format("package \"{}\": entry \"{}\" appears again; the repeat is skipped", filename_, name));
      return;
    }
    info_.list.emplace_back(name);
    info_.data.emplace(std::string(name), std::string());
    if (JsonPackage::isGameFile(name)) {
      later_.push_back(fmt::format("package \"{}\": entry \"{}\" would replace one of the game's own files; skipped",
                                   filename_, name));
      return;
    }
    if (auto why = entryProblem(root_, name)) {
      later_.push_back(fmt::format("package \"{}\": entry \"{}\" cannot be written ({}); skipped", filename_, name, *why));
      return;
    }
    const std::string path = root_ + "/" + std::string(name);
    std::string err;
    // Any other failure (a full disk) may pass: without the marker the next start tries again.
    // A file that already holds the entry is left as it is.
    writing_ = batch_.open(path, size, &err);
    if (!writing_) fail(path, err);
  }

  void data(size_t, uint64_t, std::string_view bytes, const std::shared_ptr<const void>&) override {
    if (!writing_) return;
    std::string err;
    writing_ = batch_.append(bytes, &err);
    if (!writing_) fail(root_ + "/" + info_.list.back(), err);
  }

  // The whole package checked out: the files take their names, then the completion marker.
  PkgInfo finish() {
    for (const auto& line : later_) spdlog::error("{}", line);
    for (const auto& [path, err] : batch_.commit()) fail(path, err);
    for (const auto& [path, err] : failed_) spdlog::error("文件写入失败:{} Error:{}", path, err);
    const std::string marker = JsonPackage::markerPath(root_, info_.pkgver, filename_);
    if (!failed_.empty()) {
      spdlog::error("package \"{}\" v{} not fully unpacked; no completion marker, it unpacks again next start",
                    filename_, info_.pkgver);
      return std::move(info_);
    }
    std::string err;
    if (!eng::Files::writeAtomic(marker, JsonPackage::markerText(info_), &err))
      spdlog::error("文件写入失败:{} Error:{}", marker, err);
    return std::move(info_);
  }

 private:
  void fail(std::string path, std::string err) { failed_.emplace_back(std::move(path), std::move(err)); }

  const std::string root_, filename_;
  PkgInfo info_;
  std::set<std::string, std::less<>> seen_;
  std::vector<std::string> later_;
  std::vector<std::pair<std::string, std::string>> failed_;
  eng::FileBatch batch_;  // dropped unfinished, it takes its temporaries back
  bool writing_ = false;
};

}  // namespace

std::optional<PkgInfo> JsonPackage::UnpackPackage(std::string_view file, const std::string& filename,
                                                  const pkgfmt::Limits& limits, std::string* error) {
  eng::Files* files = ContentSettings::files("unpacking a package");
  if (!files) {
    if (error) *error = "no file system to unpack \"" + filename + "\" into";
    return std::nullopt;
  }
  PackageFiles out(files->writableDir(), filename);
  std::string why;
  if (!pkgfmt::decodeStream(file, out, why, limits)) {
    if (error) *error = why;
    return std::nullopt;
  }
  return out.finish();
}

std::optional<PkgInfo> JsonPackage::GetJsonFromPkg(std::string_view bytes, const std::string& filename,
                                                   std::string* error) {
  auto fail = [&](const std::string& why) -> std::optional<PkgInfo> {
    if (error) *error = why;
    return std::nullopt;
  };
  pkgfmt::BodyView body;
  std::string why;
  if (!pkgfmt::parseBody(bytes, body, why)) return fail(why);

  if (filename != "json") {
    eng::Files* files = ContentSettings::files("unpacking a package");
    if (!files) return fail("no file system to unpack \"" + filename + "\" into");
    PackageFiles out(files->writableDir(), filename);
    out.head(body.version, body.entries.size());
    for (size_t i = 0; i < body.entries.size(); ++i) {
      const auto& e = body.entries[i];
      out.entry(i, e.name, e.data.size());
      if (!e.data.empty()) out.data(i, 0, e.data, nullptr);
    }
    return out.finish();
  }

  PkgInfo info;
  info.pkgver = body.version;
  info.size = static_cast<int32_t>(body.entries.size());
  info.list.reserve(body.entries.size());
  // The same name twice: the first entry is the package's, a later one is skipped (logged), so
  // one bad name does not cost the whole package.
  std::set<std::string_view> seen;
  for (const auto& e : body.entries) {
    if (!seen.insert(e.name).second) {
      spdlog::error("package \"{}\": entry \"{}\" appears again; the repeat is skipped", filename, e.name);
      continue;
    }
    info.list.emplace_back(e.name);
    info.data.emplace(std::string(e.name), std::string(e.data));
  }
  return info;
}
