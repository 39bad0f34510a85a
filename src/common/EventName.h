/*
 * Gives senders and subscribers of the bus shared text keys for its handler table. The two sides
 * meet only when they pass the same text, so writing a constant lets the compiler catch a
 * misspelling that a bare literal would hide. No argument types are attached to a name here: a
 * send whose types differ from a handler's signature is logged and that handler is skipped, so
 * both ends must agree.
 */
#pragma once

// Names of the events sent on the EventDispatcher bus.
struct EventName {
  static constexpr const char* CellItem_Change = "CellItem_Change";
  static constexpr const char* CellItem_Drag_End = "CellItem_Drag_End";
  static constexpr const char* Check_Merge_Titp = "Check_Merge_Titp";
  static constexpr const char* Draging_Merge_Titp_Close = "Draging_Merge_Titp_Close";
  static constexpr const char* Draging_Merge_Titp_Show = "Draging_Merge_Titp_Show";
  static constexpr const char* GiftItem_Change = "GiftItem_Change";
  static constexpr const char* Merge_New_Container = "Merge_New_Container";
  static constexpr const char* Monetary_Diamonds_Refresh = "Monetary_Diamonds_Refresh";
  static constexpr const char* Monetary_Gold_Refresh = "Monetary_Gold_Refresh";
  static constexpr const char* OnClick_CellItem = "OnClick_CellItem";
  // A drained producer has its stock back (Index).
  static constexpr const char* Producer_Back = "Producer_Back";
  static constexpr const char* PlayerLvExp_Refresh = "PlayerLvExp_Refresh";
  static constexpr const char* PlayerStrength_RecoverCountDown = "PlayerStrengthRecoverCountDown";
  static constexpr const char* PlayerStrength_RecoverCountDownOver = "PlayerStrength_RecoverCountDownOver";
  static constexpr const char* PlayerStrength_Refresh = "PlayerStrength_Refresh";
  static constexpr const char* TutorEvent = "TutorEvent";
  static constexpr const char* WriteCellData = "WriteCellData";
};
