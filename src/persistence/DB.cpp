#include "persistence/DB.h"

#include <spdlog/spdlog.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "BuildConfig.h"
#include "common/Fun.h"
#include "common/FunManager.h"
#include "engine/core/Clock.h"
#include "engine/platform/Files.h"
#include "persistence/UserData.h"

namespace fs = std::filesystem;

namespace {

// Latin-1 characters (bytes) -> UTF-8.
std::string latin1ToUtf8(const std::string& bytes) {
  std::string out;
  out.reserve(bytes.size() * 2);
  for (unsigned char c : bytes) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// UTF-8 of Latin-1 characters -> bytes. A sequence that is not one of those (the file was
// damaged) becomes '?', so the JSON reader rejects the text instead of us guessing.
std::string utf8ToLatin1(const std::string& text, bool* clean) {
  std::string out;
  out.reserve(text.size());
  *clean = true;
  for (size_t i = 0; i < text.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if ((c == 0xC2 || c == 0xC3) && i + 1 < text.size() &&
               (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80) {
      out += static_cast<char>(((c & 0x03) << 6) | (static_cast<unsigned char>(text[i + 1]) & 0x3F));
      ++i;
    } else {
      out += '?';
      *clean = false;
    }
  }
  return out;
}

// Replaces the file atomically (temporary file, then rename): a crash or a full disk leaves
// either the old file or the new one, never half of one.
bool writeFileAtomic(const std::string& path, const std::string& data) {
  std::string error;
  if (eng::Files::writeAtomic(path, data, &error)) return true;
  spdlog::error("文件写入失败:{} Error:{}", path, error);
  return false;
}

}  // namespace

// ---------------------------------------------------------------- CChangeStr

uint8_t CChangeStr::jiad(uint8_t c, uint8_t k) {
  return static_cast<uint8_t>(static_cast<uint8_t>((c ^ build_config::kDbMask1) - k) ^ build_config::kDbMask2);
}

uint8_t CChangeStr::jied(uint8_t c, uint8_t k) {
  return static_cast<uint8_t>(static_cast<uint8_t>((c ^ build_config::kDbMask2) + k) ^ build_config::kDbMask1);
}

std::string CChangeStr::jja(const std::string& str, uint8_t k) {
  std::string bytes = str;
  for (char& c : bytes) c = static_cast<char>(jiad(static_cast<uint8_t>(c), k));
  return latin1ToUtf8(bytes);
}

std::string CChangeStr::jje(const std::string& str, uint8_t k) {
  bool clean = true;
  std::string bytes = utf8ToLatin1(str, &clean);
  if (!clean) spdlog::error("save table: text holds characters that no scrambled byte gives");
  for (char& c : bytes) c = static_cast<char>(jied(static_cast<uint8_t>(c), k));
  return bytes;
}

// ---------------------------------------------------------------- tbl_db

std::string tbl_db::dbSavePath;
bool tbl_db::needjiami = true;

void tbl_db::CreateDBForder() {
  const std::string dir = Fun::StripFileLink(Fun::GetLocalPath());
  dbSavePath = (fs::path(dir) / dbSaveForder).string();
  std::error_code ec;
  fs::create_directories(dbSavePath, ec);  // a failure shows at the first write
}

std::string tbl_db::filePath(const std::string& type) {
  if (dbSavePath.empty()) CreateDBForder();
  return (fs::path(dbSavePath) / (std::string(filePrefix) + type + ".dat")).string();
}

bool tbl_db::save(const std::string& data, const std::string& type) {
  const std::string path = filePath(type);
  std::error_code ec;
  fs::create_directories(dbSavePath, ec);
  const std::string content = needjiami ? CChangeStr::jja(data, build_config::kDbKey) : data;
  if (!writeFileAtomic(path, content)) {
    spdlog::error("存档文件保存失败========={}", fs::path(path).filename().string());
    return false;
  }
  return true;
}

std::string tbl_db::read(const std::string& type) {
  const std::string path = filePath(type);
  std::error_code ec;
  if (!fs::exists(path, ec)) return "";
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  if (in) ss << in.rdbuf();
  if (!in || in.bad()) {
    spdlog::error("存档文件失败{}", fs::path(path).filename().string());
    return "";
  }
  std::string text = ss.str();
  return needjiami ? CChangeStr::jje(text, build_config::kDbKey) : text;
}

// ---------------------------------------------------------------- DB

DB* DB::inst = nullptr;

namespace {

// How the game clock's auto-save sees the profile.
class ProfileForAutoSave final : public SavedProfile {
 public:
  void markNeedSave() override { UserData::inst->needsave = true; }
  void saveuserData(const std::string& reason) override { UserData::inst->saveuserData(reason); }
  int32_t logindaycount() const override { return UserData::inst->logindaycount; }
  void setLogindaycount(int32_t days) override { UserData::inst->logindaycount = days; }
  int64_t onlineSec() const override { return UserData::inst->onlineSec; }
};

}  // namespace

DB::DB() {
  inst = this;
  tbl_db::CreateDBForder();
  static ProfileForAutoSave adapter;
  FunManager::profile = []() -> SavedProfile* { return UserData::inst ? &adapter : nullptr; };
}

DB::~DB() {
  if (inst == this) inst = nullptr;
}

void DB::initUserData() {
  std::string text = tbl_db::read(UserData::type);
  spdlog::info("inituserdata====={}", text);
  std::unique_ptr<UserData> profile;
  madeFresh_ = false;
  if (!text.empty()) {
    std::string error;
    profile = UserData::fromJson(text, &error);
    if (!profile) {
      spdlog::error("initUser Error:{}", error);
      // Keep the unreadable file for inspection; the fresh profile replaces it at the next write.
      std::error_code ec;
      const std::string path = tbl_db::filePath(UserData::type);
      const std::string aside = path + ".corrupt-" + std::to_string(eng::clock().utcMillis());
      fs::rename(path, aside, ec);
      if (ec) spdlog::error("save table: could not set {} aside: {}", path, ec.message());
      else spdlog::warn("save table: unreadable profile kept as {}", aside);
    }
  }
  if (!profile) {
    spdlog::info("inituserdata====={}", text);
    profile = std::make_unique<UserData>();
    profile->newUserData();
    madeFresh_ = true;
  }
  UserData::setInstance(std::move(profile));
}

void DB::initDB() {
  initUserData();
  UserData& u = *UserData::inst;
  u.logintimes += 1;
  u.logindate = UserData::gameNow();
  u.updateData();
  // A new profile goes to disk at once: a start killed before the first auto-save must not
  // make the next one a first start again.
  if (madeFresh_) u.saveuserData(sqlskm::insert);
}
