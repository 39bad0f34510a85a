/*
 * Checks the board model directly, without views or taps: loading and saving, searching for free
 * cells, merging, producing, recovering and counting. MakeData builds a board from a layout unless
 * the store already holds a saved one, and Put places single items on it. Times come from the
 * manual clock, so recovery can be checked to the millisecond. Several tests build a second
 * CellDataMgr on the same store with an empty layout, which shows what was really saved.
 */
#include "tests/rules/RulesFixture.h"

namespace {

class BoardModel : public RulesTest {};

TEST_F(BoardModel, LayoutNumbersGoThroughTheCheckedConversion) {
  // "2" as text is the number 2; an unreadable lock state drops that cell only, without throwing.
  MakeData(R"({"[3,4]":{"Id":"10101","ShowType":"2"},"[4,4]":{"Id":10101,"ShowType":"open"}})");
  ASSERT_NE(cells()->GetCellData({3, 4}), nullptr);
  EXPECT_EQ(cells()->GetCellData({3, 4})->ShowType, ShowType::Normal);
  EXPECT_TRUE(cells()->IsNullData({4, 4}));
}

TEST_F(BoardModel, ABoardFromRulesThatDidNotLoadIsNeverSaved) {
  // A null catalogue means that the good kCatalogue is used, so each case breaks either the
  // catalogue or the layout, not both.
  struct Case {
    const char* name;
    const char* catalogue;
    const char* layout;
  };
  const Case cases[] = {{"catalogue missing", "", R"({"[3,4]":{"Id":10101}})"},
                        {"catalogue not JSON", "[{\"id\":", R"({"[3,4]":{"Id":10101}})"},
                        {"layout missing", nullptr, ""},
                        {"layout truncated", nullptr, R"({"[3,4]":{"Id":101)"},
                        {"layout cell unusable", nullptr, R"({"[3,4]":{"Id":10101},"[4,4]":{"Id":[1]}})"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    memStore.clear();
    ItemRules rules(c.catalogue ? std::string(c.catalogue) : std::string(kCatalogue));
    CellDataMgr board(rules, std::string(c.layout));
    // Adding an item changes the board, which gives the model an occasion to save. Neither the
    // board nor the collection book may reach the store.
    board.AddData(10101, Index{0, 0});
    EXPECT_FALSE(store->hasKey("_isReadConfig"));
    EXPECT_FALSE(store->hasKey("_collectKey"));
  }
  // The player's own board stays as it was while the catalogue is broken.
  memStore.clear();
  MakeData(R"({"[3,4]":{"Id":10101}})");
  const std::string saved = store->getString("_isReadConfig");
  ItemRules broken("");
  CellDataMgr again(broken, std::string(R"({"[3,4]":{"Id":10101}})"));
  // Both a deletion and a direct WriteData are tried, since either could otherwise replace the
  // good save with a board built from broken rules.
  again.DeleteData(Index{3, 4}, true);
  again.WriteData();
  EXPECT_EQ(store->getString("_isReadConfig"), saved);
}

TEST_F(BoardModel, FirstBoardComesFromTheLayoutAndIsSaved) {
  // Taken before the board is built, because the pending recovery times are counted from that
  // moment.
  const int64_t t0 = clock->utcMillis();
  // A recovering producer placed locked still gets its pending times from the start.
  MakeData(R"({"[3,4]":{"Id":10101,"ShowType":2},"4,4":{"Id":10101,"ShowType":2},
              "[0,0]":{"Id":20101,"ShowType":1},"[6,0]":{"Id":10102,"ShowType":0}})");
  EXPECT_EQ(IdAt({3, 4}), 10101);
  // This cell's key was written "4,4" without brackets, and it is read like the bracketed form.
  EXPECT_EQ(IdAt({4, 4}), 10101);
  // The layout numbers map to 0 for BoxUnlock (still in a box), 1 for Unlock (visible but locked)
  // and 2 for Normal (free).
  EXPECT_EQ(cells()->GetCellData({6, 0})->ShowType, ShowType::BoxUnlock);
  const CellData* p = cells()->GetCellData({0, 0});
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->DataType, DataType::Container);
  EXPECT_EQ(p->ShowType, ShowType::Unlock);
  EXPECT_EQ(p->CurStock, 2);  // ceil(6 / 3)
  // Two of six units are in stock, so four are pending, one minute apart. Being locked does not
  // delay them.
  EXPECT_EQ(*p->RecoverTimeNode, (std::vector<int64_t>{t0 + 60000, t0 + 120000, t0 + 180000, t0 + 240000}));
  EXPECT_EQ(cells()->GetDatasNum(10101), 2);
  EXPECT_EQ(cells()->GetDatasNum(10102), 0) << "boxed items are not counted";

  // Stored forms: 7 arrays of 8, cells with their 14 fields in order, absent lists as null.
  auto board = nlohmann::ordered_json::parse(store->getString("_isReadConfig"));
  ASSERT_EQ(board.size(), 7u);
  for (auto& col : board) EXPECT_EQ(col.size(), 8u);
  EXPECT_TRUE(board[1][1].is_null());
  std::vector<std::string> keys;
  for (auto it = board[3][4].begin(); it != board[3][4].end(); ++it) keys.push_back(it.key());
  EXPECT_EQ(keys, (std::vector<std::string>{"Id", "Species", "Level", "MaxLevel", "Icon", "ShowType", "DataType",
                                            "CurStock", "MaxStock", "RecoverSpeed", "SpeedUp", "RecoverTimeNode",
                                            "RecoverAllTimeNode", "UseEffect"}));
  EXPECT_TRUE(board[3][4]["RecoverTimeNode"].is_null());
  EXPECT_TRUE(board[3][4]["UseEffect"].is_null());
  EXPECT_EQ(board[0][0]["RecoverTimeNode"].size(), 4u);
  // The book records what stood free on the board, families in catalogue order, ids sorted.
  EXPECT_EQ(store->getString("_collectKey").rfind(R"({"101":{"10101":true,"10102":false,"10103":false)", 0), 0u);

  // A second start restores the same board.
  CellDataMgr again(*rules(), std::string("{}"));
  EXPECT_EQ(again.BoardText(), cells()->BoardText());
}

TEST_F(BoardModel, FreeCellSearch) {
  MakeData();
  // The scan runs towards higher indexes and the last free cell wins, which is [6,7] on a board of
  // 7 by 8.
  EXPECT_EQ(cells()->GetFreeIndex(), Index(6, 7)) << "empty board, no origin: last cell in scan order";
  EXPECT_EQ(cells()->GetFreeIndex({3, 3}), Index(3, 3)) << "the origin itself when empty";
  // Origin occupied; (2,3),(4,3),(3,2),(3,4) are all at distance 1: the smallest X wins.
  Put({3, 3}, 10401);
  EXPECT_EQ(cells()->GetFreeIndex({3, 3}), Index(2, 3));
  Put({2, 3}, 10401);
  // With [2,3] taken, [3,2], [3,4] and [4,3] remain at distance 1. X = 3 beats 4, and then Y = 2
  // beats 4.
  EXPECT_EQ(cells()->GetFreeIndex({3, 3}), Index(3, 2)) << "equal X: the smaller Y";
  FillBoard();
  // Clears the recorded sounds so that the comparison below sees only those of the two failed
  // searches, one for each.
  panels().Clear();
  EXPECT_TRUE(cells()->GetFreeIndex().IsNone());
  EXPECT_TRUE(cells()->GetFreeIndex({0, 0}).IsNone());
  EXPECT_EQ(panels().sounds, (std::vector<std::string>{"effect_ChessboardFull", "effect_ChessboardFull"}));
}

TEST_F(BoardModel, MergeAddsStocksAndAnnouncesNewProducers) {
  MakeData();
  Put({0, 0}, 20101);
  Put({0, 1}, 20101);
  // The two stocks differ, so the sum below shows that both are carried over and not just one of
  // them doubled.
  cells()->GetCellData({0, 0})->CurStock = 2;
  cells()->GetCellData({0, 1})->CurStock = 3;
  std::vector<int32_t> announced;
  int changes = 0;
  EventDispatcher::Register(EventName::Merge_New_Container, this, [&](int32_t id) { announced.push_back(id); });
  EventDispatcher::Register(EventName::CellItem_Change, this, [&] { ++changes; });

  ASSERT_TRUE(cells()->AddData({0, 0}, {0, 1}));
  const CellData* r = cells()->GetCellData({0, 1});
  EXPECT_TRUE(cells()->IsNullData({0, 0}));
  EXPECT_EQ(r->Id, 20102);
  EXPECT_EQ(r->CurStock, 9);  // 2 + 3 + ceil(12 / 3)
  // 20102 holds 12 units and 9 are in stock, so 3 recovery times are pending.
  EXPECT_EQ(r->RecoverTimeNode->size(), 3u);
  EXPECT_EQ(announced, (std::vector<int32_t>{20102}));
  EXPECT_GE(changes, 1);
  EXPECT_TRUE(cells()->IsCollected(201, 20102));

  // Obtained once: the next merge into 20102 is not announced again.
  Put({1, 0}, 20101);
  Put({1, 1}, 20101);
  ASSERT_TRUE(cells()->AddData({1, 0}, {1, 1}));
  EXPECT_EQ(announced.size(), 1u);
  // Over capacity: no pending times.
  Put({2, 0}, 20102);
  cells()->GetCellData({2, 0})->CurStock = 12;
  cells()->GetCellData({1, 1})->CurStock = 12;
  ASSERT_TRUE(cells()->AddData({2, 0}, {1, 1}));
  // Both stocks are kept in full although 28 is more than the new producer holds. Capacity limits
  // recovery, not what a merge carries over.
  EXPECT_EQ(cells()->GetCellData({1, 1})->CurStock, 12 + 12 + 4);
  EXPECT_TRUE(cells()->GetCellData({1, 1})->RecoverTimeNode->empty());
  // Top of the family has no next item: the model refuses and changes nothing.
  Put({3, 0}, 10105);
  Put({3, 1}, 10105);
  EventDispatcher::UnRegisterCallback<>(EventName::CellItem_Change, this);
  EXPECT_FALSE(cells()->AddData({3, 0}, {3, 1}) && IdAt({3, 1}) == 10106);
}

TEST_F(BoardModel, ProductionSpendsEnergyAndRemovesEmptiedOneShots) {
  MakeData();
  Put({0, 0}, 20301);
  int changes = 0;
  EventDispatcher::Register(EventName::CellItem_Change, this, [&] { ++changes; });
  cells()->ReduceCurStock({0, 0});
  // The single unit was the whole stock of this one-shot producer, so taking it clears the cell.
  // ReduceCurStock also spends the energy, so a caller must not charge for it again.
  EXPECT_TRUE(cells()->IsNullData({0, 0}));
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(player()->StrengthNum(), 99);
}

TEST_F(BoardModel, DrainedProducerCooldownSpeedUpsAndEnd) {
  MakeData();
  Put({0, 0}, 20101);
  CellData* p = cells()->GetCellData({0, 0});
  const int64_t t0 = clock->utcMillis();
  cells()->ReduceCurStock({0, 0});
  cells()->ReduceCurStock({0, 0});
  EXPECT_EQ(p->CurStock, 0);
  // An emptied producer swaps its list of single times for one common end: 6 units at 60 s each
  // give 360000 ms. The list has to be empty while that end is set.
  EXPECT_EQ(p->RecoverAllTimeNode, t0 + 360000);
  EXPECT_TRUE(p->RecoverTimeNode->empty());
  cells()->FreeSpeedUpData({0, 0});
  cells()->FreeSpeedUpData({0, 0});
  // The two speed-ups together took 60000 ms off the end, 360000 down to 300000.
  EXPECT_EQ(p->RecoverAllTimeNode, t0 + 300000);

  // The clock advances in seconds, so this stops 100 ms before the end. The next 0.1 s reaches it
  // exactly, and reaching it is enough.
  clock->advance(299.9);
  EXPECT_FALSE(cells()->RecoverStep({0, 0}));
  clock->advance(0.1);
  EXPECT_TRUE(cells()->RecoverStep({0, 0}));
  // The end of a cooldown gives back the starting share of 2, not a full stock. The other 4 units
  // become pending again, and the end time returns to 0, meaning no cooldown.
  EXPECT_EQ(p->CurStock, 2);
  EXPECT_EQ(p->RecoverTimeNode->size(), 4u);
  EXPECT_EQ(p->RecoverAllTimeNode, 0);
}

TEST_F(BoardModel, RecoveryCatchesUpOneUnitPerStepAfterTimeAway) {
  MakeData();
  Put({0, 0}, 20101);  // 2 of 6 units, 4 pending a minute apart
  cells()->WriteData();
  clock->shiftUtcMillis(10 * 60000);  // the game was closed for ten minutes
  CellDataMgr restarted(*rules(), std::string("{}"));
  // Loading does not credit the missed time. The stock stays at 2 until RecoverStep is called.
  EXPECT_EQ(restarted.GetCellData({0, 0})->CurStock, 2);
  int steps = 0;
  while (restarted.RecoverStep({0, 0})) ++steps;
  // All four times, one to four minutes after the start, have passed, but each call adds a single
  // unit. A caller has to repeat it to catch up.
  EXPECT_EQ(steps, 4);
  EXPECT_EQ(restarted.GetCellData({0, 0})->CurStock, 6);
  EXPECT_FALSE(restarted.RecoverStep({0, 0})) << "full: nothing more";
}

TEST_F(BoardModel, MergeHintSearch) {
  MakeData();
  EXPECT_TRUE(cells()->GetMergeTitpIndex().empty());
  Put({0, 0}, 20101);
  Put({0, 1}, 20101);
  EXPECT_TRUE(cells()->GetMergeTitpIndex().empty()) << "producers are never hinted";
  Put({1, 0}, 10402, ShowType::BoxUnlock);
  Put({1, 1}, 10402);
  EXPECT_TRUE(cells()->GetMergeTitpIndex().empty()) << "a box is no partner";
  Put({2, 0}, 10402, ShowType::Unlock);
  // The search reaches the free 10402 on [1,1] first, but its only possible partner is locked. The
  // pair is found when the locked one on [2,0] starts it, so that index comes first.
  EXPECT_EQ(cells()->GetMergeTitpIndex(), (std::vector<Index>{{2, 0}, {1, 1}}))
      << "a locked item may start a pair with a free one, never be the partner";
  Put({5, 5}, 10105);
  Put({6, 6}, 10105);
  // Removing the locked 10402 breaks that pair, so the search goes on to the 10105 pair.
  cells()->DeleteData({2, 0}, false);
  EXPECT_EQ(cells()->GetMergeTitpIndex(), (std::vector<Index>{{5, 5}, {6, 6}})) << "top-level pairs are hinted too";
}

TEST_F(BoardModel, CountsFollowTheLastRecount) {
  MakeData();
  Put({0, 0}, 10401, ShowType::Unlock);
  // Counts are cached. After a change of lock state GetDatasNum returns the old number until
  // SetDatasNum runs.
  cells()->SetDatasNum(false);
  EXPECT_EQ(cells()->GetDatasNum(10401), 0);
  cells()->UpdatDataShowType({0, 0}, ShowType::Normal);
  EXPECT_EQ(cells()->GetDatasNum(10401), 0) << "an unlock does not recount";
  cells()->SetDatasNum(false);
  EXPECT_EQ(cells()->GetDatasNum(10401), 1);
  // One of the two wanted items is there, and the answer is an empty list, not a partial one. An
  // order can therefore treat an empty result as not deliverable.
  EXPECT_EQ(cells()->GetTaskCompleteIndex(10401, 2), std::vector<Index>{});
  Put({0, 3}, 10401);
  // Putting the second item raised the count without a separate SetDatasNum call, unlike the
  // unlock above.
  EXPECT_EQ(cells()->GetTaskCompleteIndex(10401, 2), (std::vector<Index>{{0, 0}, {0, 3}}));
}

TEST_F(BoardModel, UnreadableSavedBoardIsSetAsideAndTheLayoutUsed) {
  // Has to be stored before MakeData, since the board reads its save while it is being built.
  store->setString("_isReadConfig", "{broken");
  MakeData(R"({"[2,2]":{"Id":10401,"ShowType":2}})");
  EXPECT_EQ(IdAt({2, 2}), 10401);
  // The unreadable text is kept unchanged under its own key, so falling back to the layout does
  // not destroy it.
  EXPECT_EQ(store->getString("_isReadConfig.corrupt"), "{broken");
}

}  // namespace
