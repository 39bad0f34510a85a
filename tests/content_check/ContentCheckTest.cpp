// The content checker run as a content maker runs it: on the shipped content, and on copies
// broken in one place each, where it must fail and name the problem.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;
using ojson = nlohmann::ordered_json;

namespace {

// Runs the built checker as a separate process, so its command line, exit code and printed text
// are what is tested. Each test makes its own temporary copy of the JSON sources, changes files in
// it and only then starts the checker on that folder; the shipped sources are read but not
// written. Single-file breakages are rows of one table driven by one parameterised test, while
// cases that need two files, a fixture or raw text have tests of their own. A broken copy must
// give exit code 1 together with the expected text, so a crash or a failure for another reason
// does not count as a pass.
const fs::path kSource = PETALUNE_SOURCE_DIR;
// The checker comes from the build tree and must be built before these tests run. If it is absent
// the shell started by popen still runs and exits with 127, which matches neither the 0 nor the 1
// the tests ask for.
const fs::path kChecker = fs::path(PETALUNE_BINARY_DIR) / "tools/contentcheck/contentcheck";

// What one run left behind: its exit code, and standard output and standard error together.
struct CheckerRun {
  // Stays -1 when the process could not be started or did not exit normally, so it cannot be
  // mistaken for a pass (0) or a reported problem (1).
  int exitCode = -1;
  std::string out;
};

// Only the JSON folder varies between runs. The pictures come from the source tree, so a missing
// picture is staged by naming one that does not exist, not by deleting a file.
CheckerRun RunChecker(const fs::path& content) {
  // The quotes keep a path with spaces as one argument. Standard error is joined to the pipe
  // because popen captures standard output alone, and a problem line should be found on either
  // stream.
  std::string cmd = "'" + kChecker.string() + "' --content '" + content.string() + "' --assets '" +
                    (kSource / "assets").string() + "' 2>&1";
  CheckerRun r;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return r;
  std::array<char, 4096> buf{};
  // Reads until end of file before pclose. A child that fills the pipe would block if nobody read
  // it, and closing early would cut its output short.
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) r.out.append(buf.data(), n);
  int status = pclose(p);
  // The wait status packs the exit code with other facts, so it is unpacked only after a normal
  // exit. Death by a signal becomes -1.
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

// A private copy of the shipped "json" sources.
class ContentCopy {
 public:
  // The random suffix keeps tests that run at the same time in separate processes out of each
  // other's folders.
  ContentCopy() {
    std::random_device rd;
    dir_ = fs::temp_directory_path() / ("petalune_content_" + std::to_string(rd()));
    fs::create_directories(dir_);
    // The target folder already exists, so the contents of "json" land directly in it and a file
    // is found at dir_ / "taskGroup.json", with no "json" level between.
    fs::copy(kSource / "content/json", dir_, fs::copy_options::recursive);
  }
  // The object owns its folder and deletes it here, so it must outlive the checker run. The error
  // code overload keeps a failed removal from throwing out of a destructor.
  ~ContentCopy() {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  const fs::path& dir() const { return dir_; }

  // Returns a parsed value apart from the file: edits reach the checker only once Write has put
  // them back. The ordered type keeps members in file order, so a rewritten file differs in the
  // edit and the spacing alone. Text that does not parse throws, which fails the test.
  ojson Read(const std::string& file) const {
    std::ifstream in(dir_ / file);
    return ojson::parse(in);
  }
  void Write(const std::string& file, const ojson& j) const { WriteText(file, j.dump(1)); }
  // Replaces the whole file. The stream is a temporary, so it is flushed and closed when the
  // statement ends, before a checker can be started. It takes raw text, which lets a test write
  // something that is not JSON.
  void WriteText(const std::string& file, const std::string& text) const { std::ofstream(dir_ / file) << text; }

 private:
  fs::path dir_;
};

// Returns a reference into the given array, so assigning through it edits the document. Adding or
// erasing rows can invalidate it; use it at once.
ojson& ItemById(ojson& items, int id) {
  for (auto& r : items)
    if (r["id"] == id) return r;
  // An id that has left the shipped content stops the test here with its number, instead of
  // letting the edit miss and the checker be blamed.
  throw std::runtime_error("no item " + std::to_string(id));
}

// Searches the orders of all stages, so a caller need not know which stage holds one. The id is
// compared as text: "3001", not 3001. The reference points into the document, as with ItemById.
ojson& Order(ojson& stages, const std::string& taskId) {
  for (auto& s : stages)
    for (auto& t : s["taskList"])
      if (t["taskId"] == taskId) return t;
  throw std::runtime_error("no order " + taskId);
}

// Removes the first entry with this key and returns at once, since erasing invalidates the
// iterator the loop would go on with. An unknown key changes nothing; the checker then finds no
// fault and the test fails on its exit code.
void EraseText(ojson& lang, const std::string& key) {
  for (auto it = lang.begin(); it != lang.end(); ++it)
    if ((*it)["id"] == key) {
      lang.erase(it);
      return;
    }
}

// A family of one item that no producer, chest or reward yields.
void AddOrphanItem(ojson& items) {
  // A copy by value: a reference here would turn item 10101 itself into the new one. The copy
  // keeps the other fields of a valid item.
  ojson r = ItemById(items, 10101);
  // Ids follow family x 100 + level, so family 401 at level 1 is 401 x 100 + 1 = 40101. Id and
  // species must change together or the id rule would be broken as well.
  r["id"] = 40101;
  r["species"] = 401;
  items.push_back(r);
}

// One row of the table: a single edit to a single file, and the text that must come of it.
struct Breakage {
  // Becomes the last part of the test's name, so it must be unique and made of letters, digits or
  // underscores only.
  const char* name;
  // The file that is edited, which need not be what the problem line starts with:
  // FlatStyleTextMissing edits flat.json and expects a line about a text key.
  const char* file;
  // Gets the whole parsed file and changes it in place.
  std::function<void(ojson&)> edit;
  const char* expected;  // (part of) the problem line the checker must print
};

// Rows rely on ids and values in the shipped content, so changing that content can mean changing a
// row. Expected numbers follow from the edit: 10502 set to level 3 gives 105 x 100 + 3 = 10503,
// and one level 10 item such as 10410 is worth 2 to the 9th = 512 level 1 items, as two merge into
// one of the next level. Where a row erases index 1 twice, the second call takes the element that
// moved down into its place.
const Breakage kBreakages[] = {
    {"ChainGap", "mergeitemdata.json",
     [](ojson& j) {
       // Takes out level 3 of family 104 while higher levels such as 10405 stay, so the chain has
       // a hole and is not merely shorter. The loop must stop after the erase, which invalidates
       // its iterator.
       for (auto it = j.begin(); it != j.end(); ++it)
         if ((*it)["id"] == 10403) {
           j.erase(it);
           break;
         }
     },
     "mergeitemdata.json: family 104: has no level 3 (item 10403)"},
    {"IdNotFamilyTimesHundredPlusLevel", "mergeitemdata.json", [](ojson& j) { ItemById(j, 10502)["level"] = 3; },
     "mergeitemdata.json: item 10502: id should be family x 100 + level = 10503"},
    {"ProductionNamesUnknownId", "mergeitemdata.json",
     [](ojson& j) { ItemById(j, 10104)["production"] = "10401:46|99901:46"; },
     "mergeitemdata.json: item 10104: production names 99901, which is not in the catalogue"},
    {"BonusNamesUnknownId", "mergeitemdata.json", [](ojson& j) { ItemById(j, 10405)["mergecreatitem"] = 0; },
     "mergeitemdata.json: item 10405: mergecreatitem names 0, which is not in the catalogue"},
    {"UseEffectKeywordUnknown", "mergeitemdata.json", [](ojson& j) { ItemById(j, 20301)["useeffect"] = "gold:5"; },
     "mergeitemdata.json: item 20301: useeffect \"gold:5\" should be exp, spirit, coin or diamonds"},
    {"IconMissing", "mergeitemdata.json", [](ojson& j) { ItemById(j, 10601)["icon"] = "candle"; },
     "mergeitemdata.json: item 10601: picture Icons/candle.png is missing"},
    {"CellOffTheBoard", "originalitem.json", [](ojson& j) { j["[7,2]"] = {{"Id", 10401}, {"ShowType", 2}}; },
     "originalitem.json: [7,2]: lies outside the 7 x 8 board"},
    {"GuideCellTaken", "originalitem.json", [](ojson& j) { j["[3,4]"] = {{"Id", 10501}, {"ShowType", 2}}; },
     "originalitem.json: guide step 3: dragging [3,4] onto [4,4] is not a merge"},
    {"BoardFull", "originalitem.json",
     [](ojson& j) {
       // Columns 0 to 6 and rows 0 to 7 make 56 cells. Assigning by key overwrites a filled cell
       // and adds an empty one, so none is left free.
       for (int x = 0; x < 7; ++x)
         for (int y = 0; y < 8; ++y) j["[" + std::to_string(x) + "," + std::to_string(y) + "]"] = {{"Id", 10401}, {"ShowType", 0}};
     },
     "originalitem.json: file: fills every cell: the starting gifts have nowhere to go"},
    {"StageGrowsTooFast", "taskGroup.json", [](ojson& j) { Order(j, "3001")["demandItem"] = "10405:1"; },
     "more than 1.35 times the 5 of stage2"},
    {"ProducerFeedsTwoFamilies", "mergeitemdata.json",
     [](ojson& j) { ItemById(j, 11101)["production"] = "10701:50|10601:50"; },
     "mergeitemdata.json: item 11101: feeds several order families (106 50%, 107 50%)"},
    {"OrderBeyondHundredFiftyTaps", "taskGroup.json", [](ojson& j) { Order(j, "40001")["demandItem"] = "10410:1"; },
     "taskGroup.json: stage40 order 40001: asks for 512 level-1 items' worth, which takes at least"},
    {"LevelsOutOfReach", "playerLv.json", [](ojson& j) { j[5]["exp"] = 100000; },
     "playerLv.json: file: the rewards of every order, stage and level pay"},
    {"StageRenamed", "taskGroup.json", [](ojson& j) { j[2]["id"] = "stage03"; },
     "taskGroup.json: stage03: is stage number 3 in the file and should be called \"stage3\""},
    {"OrderRewardEmpty", "taskGroup.json", [](ojson& j) { Order(j, "2002")["rewardItem"] = ""; },
     "taskGroup.json: stage2 order 2002: rewardItem is empty"},
    {"OrderDemandMalformed", "taskGroup.json", [](ojson& j) { Order(j, "3001")["demandItem"] = "10601"; },
     "taskGroup.json: stage3 order 3001: demandItem entry \"10601\" is not an id and a count"},
    {"GuideOrderNotOnBoard", "taskGroup.json", [](ojson& j) { Order(j, "1001")["demandItem"] = "10403:1"; },
     "taskGroup.json: guide step 12: order 1001 demands 10403:1, which the board does not hold free after step 10"},
    {"StageOneRestOutOfReach", "taskGroup.json", [](ojson& j) { Order(j, "1002")["demandItem"] = "10704:1"; },
     "taskGroup.json: guide step 14: the open stage1 orders cannot be finished: the producer at [4,5] stops producing"},
    {"FreeProducerInTheOpening", "originalitem.json", [](ojson& j) { j["[1,3]"] = {{"Id", 10201}, {"ShowType", 2}}; },
     "originalitem.json: guide step 3: inside the opening over [3,4], tapping the 10201 (free) at [1,3] also fires the "
     "guide's event; the step expects [3,4] onto [4,4]"},
    // Row 6 lies at the opening's edge: part of its cells can be pressed, and the drop may go anywhere.
    {"TwinsAcrossTheOpeningsEdge", "originalitem.json",
     [](ojson& j) {
       // ShowType 2 is a free item and 1 a locked one, so these two 10601 form a pair that can be
       // merged by dragging the free one onto the locked one.
       j["[1,6]"] = {{"Id", 10601}, {"ShowType", 2}};
       j["[1,1]"] = {{"Id", 10601}, {"ShowType", 1}};
     },
     "originalitem.json: guide step 3: inside the opening over [3,4], dragging the 10601 (free) at [1,6] onto the "
     "10601 (locked) at [1,1]"},
    // Gifts merged the other way round in steps 3 and 5 never touch (4,5): a boxed 10103 there
    // stays boxed and step 6 has nothing to merge onto.
    {"GuideMergeTargetInABox", "originalitem.json", [](ojson& j) { j["[4,5]"]["ShowType"] = 0; },
     "originalitem.json: guide step 6 (the merges of steps 3, 5 dragged the other way round): dragging [3,4] onto "
     "[4,5] is not a merge"},
    {"LevelOneFullBeforeTheStageReward", "playerLv.json", [](ojson& j) { j[0]["exp"] = 6; },
     "playerLv.json: guide step 14: before the stage1 reward the player can reach 6 experience"},
    {"LevelOneOutOfReach", "playerLv.json", [](ojson& j) { j[0]["exp"] = 500; },
     "playerLv.json: guide step 17: the experience bar is not full at level 1: 16 of 500"},
    {"LevelOneRewardNoGift", "playerLv.json", [](ojson& j) { j[0]["rewarditem"] = "20301:3"; },
     "playerLv.json: guide step 20: no gift is pending for the gift button"},
    {"LevelTextLeadingZero", "playerLv.json", [](ojson& j) { j[4]["level"] = "05"; },
     "playerLv.json: entry 5: level \"05\" should be \"5\""},
    {"TextKeyMissing", "English.json", [](ojson& j) { EraseText(j, "TXT_Task_Talk_F104_1"); },
     "English.json: TXT_Task_Talk_F104_1: is missing (named by taskGroup.json stage2 order 2001 talk)"},
    {"GuideTextMissing", "ChineseSimplified.json", [](ojson& j) { EraseText(j, "TXT_XingShouYinDao_0017"); },
     "ChineseSimplified.json: TXT_XingShouYinDao_0017: is missing"},
    {"OfferWithoutGooglePlatform", "nidora_GameStore2.0.json", [](ojson& j) { j["stores"][0]["list"][0]["pt"] = "apple"; },
     "nidora_GameStore2.0.json: offer gold_pouch: has no \"google\" platform entry"},
    {"OfferGrantsUnknownCurrency", "nidora_GameStore2.0.json",
     [](ojson& j) { j["stores"][2]["propItems"][0]["propItemName"] = "Gems"; },
     "nidora_GameStore2.0.json: offer gem_handful: propItemName \"Gems\" should be GoldCoins or Diamonds"},
    {"OfferSummaryDisagrees", "nidora_GameStore2.0.json",
     [](ojson& j) { j["stores"][0]["propItems"][0]["propItemQuantity"] = 700; },
     "nidora_GameStore2.0.json: offer gold_pouch: propsStr \"GoldCoins:600\" should be \"GoldCoins:700\""},
    {"OfferPriceNotANumber", "nidora_GameStore2.0.json", [](ojson& j) { j["stores"][1]["list"][0]["price"] = "30,00"; },
     "nidora_GameStore2.0.json: offer gold_chest: google price \"30,00\" is not a price"},
    {"GiftBagItemNotInCatalogue", "nidora_gift1.0.json", [](ojson& j) { j[0]["GiftBagItems"][0]["ItemName"] = "20209"; },
     "nidora_gift1.0.json: bag 1: ItemName \"20209\" is neither GoldCoins, Diamonds, Energy nor an item of the catalogue"},
    {"GoldGoodNotInCatalogue", "goldShop.json", [](ojson& j) { j["goods"][3]["item"] = 20209; },
     "goldShop.json: good seed_pouch: item 20209 is not in the catalogue"},
    {"GoldGoodGivenAway", "goldShop.json", [](ojson& j) { j["goods"][0]["price"] = 0; },
     "goldShop.json: good energy_25: \"price\" is 0"},
    {"DailyGiftOfNothing", "dailyGift.json", [](ojson& j) { j["days"][1]["items"][0]["name"] = "Hugs"; },
     "dailyGift.json: day 2: name \"Hugs\" is neither GoldCoins, Diamonds, Energy nor an item of the catalogue"},
    {"GiftBagWithoutItsName", "English.json", [](ojson& j) {
       for (auto it = j.begin(); it != j.end(); ++it)
         if ((*it)["id"] == "UI_GiftBag_TeaBreak") { j.erase(it); break; } },
     "English.json: UI_GiftBag_TeaBreak: is missing (named by nidora_gift1.0.json bag 1)"},
    {"GiftBagTimeText", "nidora_gift1.0.json", [](ojson& j) { j[1]["GiftBagTime"] = "60"; },
     "nidora_gift1.0.json: bag 2: \"GiftBagTime\" should be a whole number"},
    {"GiftBagBuyTypeWithoutCondition", "nidora_gift1.0.json", [](ojson& j) { j[2]["GiftBagBuyType"] = 9; },
     "nidora_gift1.0.json: bag 3: GiftBagBuyType 9 names no condition type"},
    {"GiftConditionTwice", "nidora_gift_rule1.0.json", [](ojson& j) { j[1]["ConditionId"] = 1; },
     "nidora_gift_rule1.0.json: condition 2: type 1 id 1 appears twice"},
    {"GiftConditionNeverMet", "nidora_gift_rule1.0.json", [](ojson& j) { j[2]["ConditionNum"] = 0; },
     "nidora_gift_rule1.0.json: condition 3: \"ConditionNum\" is 0, should be 1 to"},
    {"AdWeightNotANumber", "nidora_ADS_config.json", [](ojson& j) { j[0]["rate"] = "50_half"; },
     "nidora_ADS_config.json: file: row 0 rate \"50_half\" has a weight that is not a whole number"},
    {"AdVariantWithoutItsCooldown", "nidora_ADS_config.json", [](ojson& j) { j[0]["config"][1].erase("interstitial_CD"); },
     "nidora_ADS_config.json: file: row 0 variant 1 has no \"interstitial_CD\""},
    {"AdConfigWithoutDefault", "nidora_ADS_config.json", [](ojson& j) { j[0]["channelname"] = "Huawei"; },
     "nidora_ADS_config.json: file: no entry named \"Default\""},
    {"KeyEventUnknownOperator", "brevik-ks-jolan.json",
     [](ojson& j) { j[0]["desktop"]["events"][0]["eventoperators"] = "=>"; },
     "brevik-ks-jolan.json: file: row 0 tracker \"desktop\" event 0 compares with \"=>\""},
    {"KeyEventNamedTwice", "brevik-ks-jolan.json",
     [](ojson& j) { j[0]["desktop"]["events"][1]["eventname"] = "reward_num"; },
     "brevik-ks-jolan.json: file: row 0 tracker \"desktop\" names \"reward_num\" twice"},
    {"FlatRoomOpenedByNoStage", "flat.json", [](ojson& j) { j["rooms"][1]["openStage"] = 999; },
     "flat.json: room kitchen: opens after stage 999, which taskGroup.json does not have"},
    {"FlatStyleBeyondAllGold", "flat.json", [](ojson& j) { j["rooms"][0]["spots"][0]["styles"][2]["price"] = 900000; },
     "flat.json: spot living_sofa style sky: costs 900000 gold, more than all the orders and stages pay"},
    {"FlatSpotWithOneStyle", "flat.json", [](ojson& j) { j["rooms"][0]["spots"][1]["styles"].erase(1); j["rooms"][0]["spots"][1]["styles"].erase(1); },
     "flat.json: shape: room 0 spot 1 offers 1 readable styles; a spot offers 2 or 3"},
    {"FlatSpotIdTwice", "flat.json", [](ojson& j) { j["rooms"][1]["spots"][0]["id"] = "living_sofa"; },
     "flat.json: shape: room 1 spot \"living_sofa\": the id is used by another spot"},
    {"FlatStyleTextMissing", "flat.json", [](ojson& j) { j["rooms"][2]["spots"][0]["styles"][0]["name"] = "TXT_Flat_Nowhere"; },
     "TXT_Flat_Nowhere: is missing (named by flat.json spot bedroom_bed style blue)"},
    {"FlatPictureMissing", "flat.json", [](ojson& j) { j["rooms"][3]["background"] = "UI/Flat/room_attic"; },
     "flat.json: room balcony: picture ./UI/Flat/room_attic.png is missing"},
};

// Holds no state: the test body builds its own copy, so rows cannot affect one another.
class ContentCheckBreakage : public ::testing::TestWithParam<Breakage> {};

// The baseline for the breakage tests: only if the untouched copy passes can a failure there be
// put down to the edit. The guide line is looked for as well because exit code 0 alone would not
// show that the guide was played to its end. The count of 21 has to follow the guide when steps
// are added or removed.
TEST(ContentCheck, ShippedContentPassesWithTheWholeGuide) {
  ContentCopy copy;
  CheckerRun r = RunChecker(copy.dir());
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("guide played through all 21 steps"), std::string::npos) << r.out;
}

// The path of a table row: read the file, edit it in memory, write it back, run the checker on the
// folder.
TEST_P(ContentCheckBreakage, FailsNamingTheProblem) {
  const Breakage& b = GetParam();
  ContentCopy copy;
  ojson j = copy.Read(b.file);
  b.edit(j);
  copy.Write(b.file, j);
  CheckerRun r = RunChecker(copy.dir());
  EXPECT_EQ(r.exitCode, 1) << r.out;
  // A search for part of the output, so one edit may set off further problems without failing the
  // test.
  EXPECT_NE(r.out.find(b.expected), std::string::npos) << "expected: " << b.expected << "\nbut got:\n" << r.out;
}

// Names each case after its row, as in Table/ContentCheckBreakage.FailsNamingTheProblem/ChainGap,
// so that one row can be run alone with a filter.
INSTANTIATE_TEST_SUITE_P(Table, ContentCheckBreakage, ::testing::ValuesIn(kBreakages),
                         [](const auto& info) { return std::string(info.param.name); });

// The first board as it shipped before: the openings of steps 3 and 10 each held a second
// merge (the gifts onto a locked 10101, the star by the guide's cells onto the cart's bonus
// star) that fired the guide's event without the scripted result.
TEST(ContentCheck, FirstBoardWithSecondMergesInTheOpenings) {
  ContentCopy copy;
  // The copy already holds an originalitem.json, and without the overwrite option copy_file would
  // throw instead of replacing it.
  fs::copy_file(kSource / "tests/content_check/fixtures/originalitem_guide_leaks.json", copy.dir() / "originalitem.json",
                fs::copy_options::overwrite_existing);
  // One run has to satisfy all the expectations below. They name steps 3 and 10, and step 10
  // twice, so the checker must carry on after the first problem it finds.
  CheckerRun r = RunChecker(copy.dir());
  EXPECT_EQ(r.exitCode, 1) << r.out;
  for (const char* expected :
       {"originalitem.json: guide step 3: inside the opening over [3,4], dragging the 10101 (free) at [3,4] onto the "
        "10101 (locked) at [2,5] (the merge hint points at this pair) also fires the guide's event; the step expects "
        "[3,4] onto [4,4]",
        "originalitem.json: guide step 10: inside the opening over [3,4], dragging the 20101 (free) at [2,4] onto the "
        "20101 (free) at [4,4] (the merge hint points at this pair) also fires the guide's event; the step expects "
        "[3,4] onto [3,3]",
        "originalitem.json: guide step 10: inside the opening over [3,4], dragging the 10401 (free) at [3,4] onto the "
        "10401 (locked) at [4,3]"})
    EXPECT_NE(r.out.find(expected), std::string::npos) << "expected: " << expected << "\nbut got:\n" << r.out;
  // The scripted merges themselves, either way round, are no problem.
  EXPECT_EQ(r.out.find("at [4,4] onto the 10101 (free) at [3,4]"), std::string::npos) << r.out;
}

// Stands outside the table because it takes two files: the item is added to the catalogue and then
// demanded by an order. With the order alone, 40101 would be an unknown id, which is a different
// problem from an item that exists but cannot be made.
TEST(ContentCheck, DemandThatNoProducerMakes) {
  ContentCopy copy;
  ojson items = copy.Read("mergeitemdata.json");
  AddOrphanItem(items);
  copy.Write("mergeitemdata.json", items);
  ojson stages = copy.Read("taskGroup.json");
  // The demand is written as id:count, here one piece of 40101.
  Order(stages, "2002")["demandItem"] = "40101:1";
  copy.Write("taskGroup.json", stages);
  CheckerRun r = RunChecker(copy.dir());
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("taskGroup.json: stage2 order 2002: demands 40101, which cannot be made from the producers the "
                       "player has by stage2"),
            std::string::npos)
      << r.out;
}

TEST(ContentCheck, FileThatIsNotJson) {
  ContentCopy copy;
  // Cut off after the first member, with the object and the array still open. Write could not
  // produce this, as it always puts out complete JSON.
  copy.WriteText("taskGroup.json", "[{\"id\": \"stage1\",");
  CheckerRun r = RunChecker(copy.dir());
  // Exit code 1 shows that the parse error was caught and reported; an uncaught exception would
  // abort the process and give another code.
  EXPECT_EQ(r.exitCode, 1) << r.out;
  EXPECT_NE(r.out.find("taskGroup.json: file: is not valid JSON"), std::string::npos) << r.out;
}

}  // namespace
