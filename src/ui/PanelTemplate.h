#pragma once
#include <nlohmann/json.hpp>

#include <functional>
#include <memory>
#include <string>

#include "engine/scene/Node.h"

// A panel template: JSON at "Prefebs/UI/<ClassName>" in the built-in resources folder.
//
//   { "panelType": "PopUp",                      // layer name or number
//     "UIAnimation": { "animType": "Scale",       // or "Move"
//        "showScaleAnim": {"start":[0.6,0.6,1], "end":[1,1,1], "timer":0.2, "EaseType":"OutBack",
//                          "needPlaySound": true}, "hideScaleAnim": {...}, "showMoveAnim": {...}, ... },
//     "children": [ node, ... ] }
//
// A node: { "name", "active", "rect": {"anchorMin":[x,y], "anchorMax":[x,y], "pivot":[x,y],
//   "size":[w,h], "pos":[x,y]} (or "stretch": true for a full-parent rect), "scale":[x,y],
//   "image": {"sprite": "UI/..", "color": "#rrggbbaa", "type": "Simple|Sliced|Filled",
//             "border":[l,b,r,t], "fillMethod", "fillOrigin", "fillAmount", "raycast",
//             "preserveAspect", "nativeSize"},
//   "text": {"text", "key" (localised), "size", "color", "align": "left|center|right",
//            "valign": "top|middle|bottom", "wrap", "bold", "outline": "#..", "outlineWidth",
//            "bestFit", "raycast"},
//   "button": {"feedback": "Scale|Tint|None"}, "mask": {"show": true},
//   "layout": {"axis": "Horizontal|Vertical", "spacing", "padding":[l,r,t,b], "align",
//              "controlWidth", "controlHeight"},
//   "components": [{"type": "ScaleSize"}, {"type": "PrefectHeight", "LayoutRoot": "path"}],
//   "children": [...] }
class PanelTemplate {
 public:
  // The parsed template, cached by path; null when there is none or it does not parse.
  static std::shared_ptr<PanelTemplate> Load(const std::string& path);
  static void ClearCache();

  // Builds the panel under parent, inactive: the node named className with the panel class
  // bound to it (a plain UIPanel when no class of that name is registered).
  eng::Node* Instantiate(const std::string& className, eng::Node* parent) const;

  // Builds one template node (and its subtree) under parent; used for list lines and cards.
  static eng::Node* BuildNode(const nlohmann::json& desc, eng::Node* parent);

  // Extra component types a template may name.
  using ComponentMaker = std::function<void(eng::Node&, const nlohmann::json&)>;
  static void RegisterComponent(const std::string& type, ComponentMaker maker);

  const nlohmann::json& document() const { return json_; }

 private:
  nlohmann::json json_;
};
