/*
 * Holds a constant table describing the saved keys and finds the entry that describes a concrete
 * key. A look-up makes two passes over the table: first for an entry spelled exactly like the key,
 * then for a pattern whose literal parts fit it. The pattern pass runs in table order and stops at
 * the first fit, so the order of overlapping patterns matters. Nothing is allocated or changed,
 * and results point into the table itself.
 */
#include "common/SavedKeys.h"

#include <array>

namespace {

using K = SavedKind;

// Keys with a run-time part use "{0}" / "{1}"; a key that is nothing but a run-time value (a
// timer's own key, a bought offer's id) is listed for completeness and never matched.
constexpr std::array kKeys{
    SavedKey{"_lastEnterGameStampTime", K::Long, "now", "ClientTimer"},
    SavedKey{"{0}", K::Long, "now + initTime", "ClientTimer (end time of a persistent timer)"},
    SavedKey{"_isReadConfig", K::Text, "", "CellDataMgr"},
    SavedKey{"_collectKey", K::Text, "", "CellDataMgr"},
    SavedKey{"GuideFixedProductionIdNum", K::Integer, "0", "MergeGameManager"},
    SavedKey{"curDispathGift", K::List, "built by PlayerData", "PlayerData"},
    SavedKey{"owedRewardItems", K::Text, "", "PlayerData (rewards on screen, not yet collected)"},
    SavedKey{"_playerMonetaryData", K::List, "", "PlayerMonetaryData"},
    SavedKey{"_playerStrengthData", K::Integer, "0", "PlayerStrengthData"},
    SavedKey{"_playerRecoverTimeNode", K::List, "", "PlayerStrengthData"},
    SavedKey{"_playerLevelInfo", K::List, "", "PlayerLevel"},
    SavedKey{"currentTaskStage", K::Integer, "1", "TaskMgr"},
    SavedKey{"{0}_CompletedState", K::Integer, "0", "TaskMgr"},
    SavedKey{"stage{0}", K::Text, "", "TaskMgr"},
    SavedKey{"localPKG", K::Dictionary, "{}", "MainRoot"},
    SavedKey{"music_on", K::Float, "0.5", "AudioMgr"},
    SavedKey{"sound_on", K::Integer, "1", "AudioMgr"},
    SavedKey{"vibrate_on", K::Integer, "1", "AudioMgr"},
    SavedKey{"TutorIndex", K::Integer, "1 (0 for some readers)", "MainSceneState"},
    SavedKey{"interAB", K::Integer, "0", "ADSStateManager"},
    SavedKey{"addUpLevel", K::Integer, "0", "ADSStateManager"},
    SavedKey{"zidEdoreLevel", K::Integer, "0", "ADSStateManager"},
    SavedKey{"interstitial_start_level", K::Integer, "3", "ADSStateManager"},
    SavedKey{"interstitial_interval", K::Integer, "1", "ADSStateManager"},
    SavedKey{"interstitial_CD", K::Integer, "30", "ADSStateManager"},
    SavedKey{"interIndex", K::Integer, "0", "ADSStateManager"},
    SavedKey{"rewardIndex", K::Integer, "0", "ADSStateManager"},
    SavedKey{"firstInter", K::Integer, "0", "ADSStateManager"},
    SavedKey{"firstReward", K::Integer, "0", "ADSStateManager"},
    SavedKey{"totalEcpm", K::Float, "0", "ADSStateManager"},
    SavedKey{"rewardtotalEcpm", K::Float, "0", "ADSStateManager"},
    SavedKey{"fcmNetWork", K::Text, "", "ADSStateManager, AntiAddictionMgr"},
    SavedKey{"{0}", K::Integer, "1", "StoreData (catalogue and billing id of a bought offer)"},
    SavedKey{"{0}_{1}", K::Text, "", "StoreData (purchase type and catalogue id: 1 or a date-time)"},
    SavedKey{"IAP_PendingPurchase", K::Text, "", "IAPManager (an accepted purchase not yet granted)"},
    SavedKey{"IAP_GrantedTransactions", K::List, "", "IAPManager (the last granted transaction ids)"},
    SavedKey{"TimeGiftBag_NextCheckTriggerTimeStamp", K::Long, "", "TimeGiftBagData"},
    SavedKey{"{0}Buy", K::Text, "", "TimeGiftBagData"},
    SavedKey{"{0}Time", K::Text, "", "TimeGiftBagData"},
    SavedKey{"{0}Trigger", K::Text, "", "TimeGiftBagData"},
    SavedKey{"{0}TGAEventObject", K::Text, "", "TimeGiftBagData"},
    SavedKey{"GiftBagCondition-{0}-{1}", K::Text, "", "GiftBagRule"},
    SavedKey{"reyunTracker", K::Text, "", "KeyEventMgr"},
    SavedKey{"KeyEventsName", K::Text, "", "KeyEventMgr"},
    SavedKey{"KeyEventsTriggerCount", K::Integer, "0", "KeyEventMgr"},
    SavedKey{"HasTrackFirstOpen", K::Integer, "0", "OMCommonData"},
    SavedKey{"NewUser_ReqTime", K::DateTime, "", "OMCommonData"},
    SavedKey{"verifyTime", K::Integer, "0", "CertifictionPanel"},
    SavedKey{"verifyDate", K::Text, "", "CertifictionPanel"},
    SavedKey{"Adult", K::Integer, "-1", "CertifictionPanel"},
    SavedKey{"flatDecor", K::Dictionary, "{}", "FlatDecor (spot id -> chosen style id)"},
    SavedKey{"flatHintRooms", K::Integer, "0", "FlatButton (open rooms the new-room hint was given for)"},
    SavedKey{"flatSeenRooms", K::Integer, "0", "FlatDecor (rooms open when the flat was last looked at)"},
};

// "{0}" would fit every non-empty key and "{0}_{1}" any key with an underscore inside, so
// findSavedKey() skips them; otherwise they would claim keys that belong to later patterns or to
// none.
bool isPlaceholderOnly(std::string_view pattern) {
  return pattern == "{0}" || pattern == "{1}" || pattern == "{0}_{1}";
}

// Pattern match where "{0}" / "{1}" stand for one or more characters.
bool matches(std::string_view pattern, std::string_view key) {
  // End of the recursion: a used-up pattern fits only when the key is used up too, so leftover
  // characters in the key are a mismatch.
  if (pattern.empty()) return key.empty();
  // The size test comes first because it guards the reads at 1 and 2. Both digits act alike, and
  // what one placeholder took is not compared with another.
  if (pattern.size() >= 3 && pattern[0] == '{' && pattern[2] == '}' && (pattern[1] == '0' || pattern[1] == '1')) {
    std::string_view rest = pattern.substr(3);
    // Tries each length from one character up to the whole key. For "stage{0}" and "stage12",
    // taking "1" leaves "2" over and fails, then taking "12" fits; plain "stage" leaves nothing to
    // take and fails.
    for (size_t n = 1; n <= key.size(); ++n)
      if (matches(rest, key.substr(n))) return true;
    return false;
  }
  // A literal character must be equal, then both sides move on by one; the empty test keeps key[0]
  // in range.
  return !key.empty() && pattern[0] == key[0] && matches(pattern.substr(1), key.substr(1));
}

}  // namespace

// The span views static storage, so it stays valid for the whole run.
std::span<const SavedKey> savedKeys() { return kKeys; }

// The exact pass decides the kind for keys that also fit a pattern: "verifyTime" fits "{0}Time", a
// Text entry, but is found as its own Integer entry.
const SavedKey* findSavedKey(std::string_view concreteKey) {
  // Exact keys win over patterns ("currentTaskStage" is not a "{0}_..." match by accident).
  for (const auto& k : kKeys)
    if (k.key == concreteKey) return &k;
  // Where two patterns fit, the earlier entry wins: "stage1Buy" gives "stage{0}", not "{0}Buy". A
  // new pattern therefore needs its place chosen against those it overlaps.
  for (const auto& k : kKeys)
    if (!isPlaceholderOnly(k.key) && matches(k.key, concreteKey)) return &k;
  // Also the result for a key covered by a placeholder-only entry alone, such as "gem_5", so null
  // does not prove that a key is unused.
  return nullptr;
}
