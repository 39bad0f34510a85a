// The rule records' descriptions against the package check and the readers: the check knows a
// record by its description alone, and a package's rule files are read once, the readers taking
// the document the check read.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "ContentWorld.h"
#include "catalogue/ItemRules.h"
#include "common/GlobalData.h"
#include "common/RuleRecords.h"
#include "content/RuleFiles.h"

using namespace content_test;
using rulerecords::Field;
using rulerecords::Kind;
using ojson = nlohmann::ordered_json;

namespace {

const fs::path kSource = PETALUNE_SOURCE_DIR;

ojson shipped(const std::string& file) { return ojson::parse(readFile(kSource / "content/json" / file)); }

// Each record, the shipped file it is in and where one of them sits in that file.
struct RecordAt {
  const char* what;
  std::span<const Field> fields;
  const char* file;
  const char* at;  // JSON pointer
};

const std::vector<RecordAt>& records() {
  using namespace rulerecords;
  static const std::vector<RecordAt> list = {
      {"item", kItem.all(), "mergeitemdata.json", "/0"},
      {"first board cell", kFirstBoardCell.all(), "originalitem.json", "/[0,0]"},
      {"level", kLevel.all(), "playerLv.json", "/0"},
      {"stage", kStage.all(), "taskGroup.json", "/0"},
      {"order", kOrder.all(), "taskGroup.json", "/0/taskList/0"},
      {"text", kText.all(), "English.json", "/0"},
      {"text", kText.all(), "ChineseSimplified.json", "/0"},
      {"fcm channel", kFcmChannel.all(), "merge_fcm.json", "/version/moren"},
      {"ads channel", kAdsChannel.all(), "nidora_ADS_config.json", "/0"},
      {"ads variant", kAdsVariant.all(), "nidora_ADS_config.json", "/0/config/0"},
      {"key event package", kKeyPackage.all(), "brevik-ks-jolan.json", "/0"},
      {"key event tracker", kKeyTracker.all(), "brevik-ks-jolan.json", "/0/desktop"},
      {"key event", kKeyEvent.all(), "brevik-ks-jolan.json", "/0/desktop/events/0"},
      {"store file", kStoreFile.all(), "nidora_GameStore2.0.json", ""},
      {"store entry", kStoreEntry.all(), "nidora_GameStore2.0.json", "/stores/0"},
      {"store platform", kStorePlatform.all(), "nidora_GameStore2.0.json", "/stores/0/list/0"},
      {"store grant", kStoreProp.all(), "nidora_GameStore2.0.json", "/stores/0/propItems/0"},
      {"gift bag", kGiftBag.all(), "nidora_gift1.0.json", "/0"},
      {"gift bag item", kGiftBagItem.all(), "nidora_gift1.0.json", "/0/GiftBagItems/0"},
      {"gift condition", kGiftCondition.all(), "nidora_gift_rule1.0.json", "/0"},
  };
  return list;
}

std::optional<std::string> check(const std::string& file, const ojson& j) {
  return rulefiles::problem("json/" + file, j.dump());
}

}  // namespace

// A member put into a record's description is one the check asks for: every required member
// taken away, and every member given a value of no kind at all, is refused by name.
TEST(RuleRecords, TheCheckRefusesEachDescribedMemberMissingOrOfTheWrongKind) {
  for (const RecordAt& r : records()) {
    const ojson good = shipped(r.file);
    ASSERT_EQ(check(r.file, good), std::nullopt) << r.file;
    const ojson::json_pointer at(r.at);
    for (const Field& f : r.fields) {
      SCOPED_TRACE(std::string(r.file) + " " + r.what + " member " + f.name);
      ASSERT_TRUE(good.at(at).contains(f.name)) << "the shipped record lacks the member";
      ojson odd = good;
      odd.at(at)[f.name] = ojson::object({{"odd", 1}});
      auto why = check(r.file, odd);
      ASSERT_TRUE(why.has_value()) << "a member of no kind passed";
      // Lists have reasons of their owner's; every other member is named.
      if (f.kind != Kind::List) {
        EXPECT_NE(why->find(std::string("\"") + f.name + "\""), std::string::npos) << *why;
      }
      if (!f.required) continue;
      ojson without = good;
      without.at(at).erase(f.name);
      why = check(r.file, without);
      ASSERT_TRUE(why.has_value()) << "a required member missing passed";
      EXPECT_NE(why->find(std::string("\"") + f.name + "\""), std::string::npos) << *why;
      if (f.kind != Kind::List && f.kind != Kind::Number) {
        EXPECT_NE(why->find(std::string("has no \"") + f.name + "\""), std::string::npos) << *why;
      }
    }
  }
}

// An optional member may be absent; the check reads nothing more into it.
TEST(RuleRecords, AnOptionalMemberMayBeLeftOut) {
  for (const RecordAt& r : records()) {
    const ojson good = shipped(r.file);
    for (const Field& f : r.fields) {
      if (f.required) continue;
      ojson without = good;
      without.at(ojson::json_pointer(r.at)).erase(f.name);
      EXPECT_EQ(check(r.file, without), std::nullopt) << r.file << " " << r.what << " without " << f.name;
    }
  }
}

namespace {

class ReadOnce : public ::testing::Test {
 protected:
  void SetUp() override {
    world = std::make_unique<ContentWorld>(freshDir("readonce"));
    GlobalData::commonJson.clear();
  }
  void TearDown() override {
    GlobalData::commonJson.clear();
    GlobalData::dropCommonJsonDocs();
    world.reset();
  }
  // The shipped rule files, with `edits` applied by file name.
  std::string shippedPackage(const std::map<std::string, std::function<void(ojson&)>>& edits = {}) {
    std::vector<pkgfmt::Entry> entries;
    for (const auto& e : fs::directory_iterator(kSource / "content/json")) {
      const std::string name = e.path().filename().string();
      auto edit = edits.find(name);
      if (edit == edits.end()) {
        entries.push_back({"json/" + name, readFile(e.path())});
        continue;
      }
      ojson j = shipped(name);
      edit->second(j);
      entries.push_back({"json/" + name, j.dump()});
    }
    return package(1, entries);
  }
  std::unique_ptr<ContentWorld> world;
};

}  // namespace

TEST_F(ReadOnce, EveryRuleFileThatLoadsIsHandedOnReadAndARefusedOneIsNot) {
  DownloadPkgObj job("json");
  // A level table without its levels' experience is refused; the rest load.
  ASSERT_TRUE(job.ProcessPKG(shippedPackage({{"playerLv.json", [](ojson& j) { j[0].erase("exp"); }}}), "json"));
  for (const auto& entry : rulefiles::names()) {
    const std::string file = entry.substr(5);
    if (file == "playerLv.json")
      EXPECT_EQ(GlobalData::keptCommonJsonDoc(file), nullptr) << "the refused file was handed on";
    else
      EXPECT_NE(GlobalData::keptCommonJsonDoc(file), nullptr) << file;
  }
}

// The document is the reader's only while its text is the one published: a text put in its
// place afterwards is read from the text.
TEST_F(ReadOnce, ATextPublishedAnewIsReadFromItsText) {
  DownloadPkgObj job("json");
  ASSERT_TRUE(job.ProcessPKG(shippedPackage(), "json"));
  ASSERT_NE(GlobalData::keptCommonJsonDoc("mergeitemdata.json"), nullptr);
  GlobalData::commonJson["json/mergeitemdata.json"] = R"([{"id":7,"species":1,"level":1}])";
  EXPECT_EQ(GlobalData::keptCommonJsonDoc("mergeitemdata.json"), nullptr);
  ItemRules rules;
  EXPECT_NE(rules.GetItemRule(7), nullptr);
  EXPECT_EQ(rules.GetItemRule(30201), nullptr);
}

// A value the check lets through but the reader does not take keeps the reader's fallback,
// read from the document as from the text.
TEST_F(ReadOnce, TheReadersFallbacksHoldForTheHandedOnDocument) {
  auto odd = [](ojson& j) {
    j[0]["maxstock"] = 5000;     // beyond a producer's stock
    j[0]["speedup"] = 999999999;  // a speed-up of decades
    j[1]["iscontainer"] = 1;     // 1/0 for yes/no
    j[1]["mergecreatitem"] = nullptr;
  };
  DownloadPkgObj job("json");
  ASSERT_TRUE(job.ProcessPKG(shippedPackage({{"mergeitemdata.json", odd}}), "json"));
  ASSERT_NE(GlobalData::keptCommonJsonDoc("mergeitemdata.json"), nullptr);
  ItemRules fromDoc;
  const std::string text = GlobalData::commonJson["json/mergeitemdata.json"];
  GlobalData::dropCommonJsonDocs();
  ItemRules fromText(text);

  ojson rows = ojson::parse(text);
  for (size_t i : {size_t(0), size_t(1)}) {
    const int32_t id = rows[i]["id"].get<int32_t>();
    const ItemRule* a = fromDoc.GetItemRule(id);
    const ItemRule* b = fromText.GetItemRule(id);
    ASSERT_TRUE(a && b) << id;
    nlohmann::json ja = *a, jb = *b;
    EXPECT_EQ(ja, jb) << id;
  }
  EXPECT_EQ(fromDoc.GetItemRule(rows[0]["id"].get<int32_t>())->maxstock, 0);
  EXPECT_EQ(fromDoc.GetItemRule(rows[0]["id"].get<int32_t>())->speedup, 0);
  EXPECT_TRUE(fromDoc.GetItemRule(rows[1]["id"].get<int32_t>())->iscontainer);
  EXPECT_EQ(fromDoc.GetItemRule(rows[1]["id"].get<int32_t>())->mergecreatitem, -1);
}
