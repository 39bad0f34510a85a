/*
 * Turns JSON descriptions into live node trees. Load parses a document once and caches it by path;
 * Instantiate builds its children through the recursive BuildNode, then binds the panel class, its
 * data, layer and animations. The apply functions each add or set up one part of a node, falling
 * back to defaults for entries that are absent. Component types are looked up by name in a shared
 * table, so RegisterComponent must have run before a template that uses the type is built.
 */
#include "ui/PanelTemplate.h"

#include <spdlog/spdlog.h>

#include <map>

#include "engine/core/Services.h"
#include "engine/platform/Resources.h"
#include "engine/tween/Ease.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Mask.h"
#include "engine/ui/RowLayout.h"
#include "engine/ui/Text.h"
#include "ui/LanaguageManager.h"
#include "ui/UIMgr.h"
#include "ui/UIPanel.h"
#include "engine/core/JsonDepth.h"

using nlohmann::json;

namespace {

std::map<std::string, std::shared_ptr<PanelTemplate>>& cache() {
  static std::map<std::string, std::shared_ptr<PanelTemplate>> c;
  return c;
}

// A function-local static, so the table exists as soon as anyone asks for it. kBuiltinComponents
// below fills it during static initialisation, when the order between source files is not fixed.
std::map<std::string, PanelTemplate::ComponentMaker>& componentMakers() {
  static std::map<std::string, PanelTemplate::ComponentMaker> m;
  return m;
}

// Anything but an array that starts with two numbers gives def; further elements are ignored.
eng::Vec2 vec2(const json& j, eng::Vec2 def) {
  if (j.is_array() && j.size() >= 2 && j[0].is_number() && j[1].is_number()) return {j[0].get<float>(), j[1].get<float>()};
  return def;
}

// The third element is optional: [2, 3] with a default z of 1 gives (2, 3, 1), so templates can
// scale in two axes without flattening z.
eng::Vec3 vec3(const json& j, eng::Vec3 def) {
  if (j.is_array() && j.size() >= 2 && j[0].is_number() && j[1].is_number())
    return {j[0].get<float>(), j[1].get<float>(), j.size() > 2 && j[2].is_number() ? j[2].get<float>() : def.z};
  return def;
}

eng::Color color(const json& j, eng::Color def) {
  if (!j.is_string()) return def;
  return eng::Color::fromHex(j.get<std::string>().c_str());
}

void applyRect(eng::Node& n, const json& r) {
  auto& rt = n.rect();
  // Stretch goes first as a base that the entries below can override: with "stretch" and "size":
  // [-40, 0] the node fills its parent's height but is 40 narrower.
  if (r.value("stretch", false)) {
    rt.anchorMin = {0, 0};
    rt.anchorMax = {1, 1};
    rt.sizeDelta = {0, 0};
  }
  // r is const, and operator[] on a const json must not be asked for a missing key, so contains is
  // tested before each read.
  if (r.contains("anchorMin")) rt.anchorMin = vec2(r["anchorMin"], rt.anchorMin);
  if (r.contains("anchorMax")) rt.anchorMax = vec2(r["anchorMax"], rt.anchorMax);
  // Sets both corners to one point and wins over anchorMin and anchorMax, being read after them.
  if (r.contains("anchor")) rt.anchorMin = rt.anchorMax = vec2(r["anchor"], rt.anchorMin);
  if (r.contains("pivot")) rt.pivot = vec2(r["pivot"], rt.pivot);
  if (r.contains("size")) rt.sizeDelta = vec2(r["size"], rt.sizeDelta);
  if (r.contains("pos")) rt.anchoredPosition = vec2(r["pos"], rt.anchoredPosition);
  // "scale": one number for both axes, or [x, y].
  if (auto s = r.find("scale"); s != r.end()) {
    if (s->is_number()) n.localScale = {s->get<float>(), s->get<float>(), 1};
    else n.localScale = vec3(*s, n.localScale);
  }
}

void applyImage(eng::Node& n, const json& j) {
  auto* img = n.addComponent<eng::Image>();
  if (j.contains("sprite") && j["sprite"].is_string()) {
    std::string path = j["sprite"];
    if (auto* res = eng::services().resources) img->setPicture(res->loadPicture(path));
  }
  // A missing colour arrives in color() as a null json, which is not a string, so the default is
  // used. The same pattern serves applyText.
  img->color = color(j.value("color", json()), eng::Color::white());
  std::string type = j.value("type", "Simple");
  // An unknown name is no error here: it falls to the last choice, Simple, as fillMethod falls to
  // Horizontal and fillOrigin to Left.
  img->type = type == "Sliced" ? eng::ImageType::Sliced : type == "Filled" ? eng::ImageType::Filled : eng::ImageType::Simple;
  if (j.contains("border") && j["border"].is_array() && j["border"].size() == 4) {
    img->border = {j["border"][0].get<float>(), j["border"][1].get<float>(), j["border"][2].get<float>(),
                   j["border"][3].get<float>()};
  }
  img->borderScale = j.value("borderScale", 1.0f);
  std::string method = j.value("fillMethod", "Horizontal");
  img->fillMethod = method == "Vertical" ? eng::FillMethod::Vertical
                    : method == "Radial360" ? eng::FillMethod::Radial360
                                            : eng::FillMethod::Horizontal;
  std::string origin = j.value("fillOrigin", "Left");
  img->fillOrigin = origin == "Right" ? eng::FillOrigin::Right
                    : origin == "Bottom" ? eng::FillOrigin::Bottom
                    : origin == "Top"    ? eng::FillOrigin::Top
                                         : eng::FillOrigin::Left;
  img->fillAmount = j.value("fillAmount", 1.0f);
  img->raycastTarget = j.value("raycast", true);
  img->preserveAspect = j.value("preserveAspect", false);
  // Has to follow setPicture, since the native size is taken from the picture.
  if (j.value("nativeSize", false)) img->setNativeSize();
}

void applyText(eng::Node& n, const json& j) {
  auto* t = n.addComponent<eng::Text>();
  t->setText(j.value("text", ""));
  t->fontSize = j.value("size", 36.0f);
  t->color = color(j.value("color", json()), eng::Color{0.33f, 0.25f, 0.2f, 1});
  std::string align = j.value("align", "center");
  t->alignment = align == "left" ? eng::HAlign::Left : align == "right" ? eng::HAlign::Right : eng::HAlign::Center;
  std::string valign = j.value("valign", "middle");
  t->verticalAlignment = valign == "top" ? eng::VAlign::Top : valign == "bottom" ? eng::VAlign::Bottom : eng::VAlign::Middle;
  t->wrap = j.value("wrap", true);
  t->bold = j.value("bold", false);
  // The presence of the entry turns the outline on; a value that is not a string leaves it black.
  if (j.contains("outline")) {
    t->outline = true;
    t->outlineColor = color(j["outline"], eng::Color::black());
    t->outlineWidth = j.value("outlineWidth", 2.0f);
  }
  t->bestFit = j.value("bestFit", false);
  // Off by default, unlike images, so that a label does not take the taps meant for the button
  // beneath it.
  t->raycastTarget = j.value("raycast", false);
  if (j.contains("key") && j["key"].is_string()) {
    auto* lt = n.addComponent<LocalizedText>();
    lt->key = j["key"];
  }
}

void applyLayout(eng::Node& n, const json& j) {
  auto* l = n.addComponent<eng::RowLayout>();
  l->axis = j.value("axis", "Horizontal") == "Vertical" ? eng::LayoutAxis::Vertical : eng::LayoutAxis::Horizontal;
  l->spacing = j.value("spacing", 0.0f);
  if (j.contains("padding") && j["padding"].is_array() && j["padding"].size() == 4)
    l->padding = {j["padding"][0].get<float>(), j["padding"][1].get<float>(), j["padding"][2].get<float>(),
                  j["padding"][3].get<float>()};
  static const std::map<std::string, eng::ChildAlignment> aligns = {
      {"UpperLeft", eng::ChildAlignment::UpperLeft},     {"UpperCenter", eng::ChildAlignment::UpperCenter},
      {"UpperRight", eng::ChildAlignment::UpperRight},   {"MiddleLeft", eng::ChildAlignment::MiddleLeft},
      {"MiddleCenter", eng::ChildAlignment::MiddleCenter}, {"MiddleRight", eng::ChildAlignment::MiddleRight},
      {"LowerLeft", eng::ChildAlignment::LowerLeft},     {"LowerCenter", eng::ChildAlignment::LowerCenter},
      {"LowerRight", eng::ChildAlignment::LowerRight}};
  // A missing align means UpperLeft, while an unknown name leaves the layout's own setting alone.
  auto it = aligns.find(j.value("align", "UpperLeft"));
  if (it != aligns.end()) l->childAlignment = it->second;
  l->controlChildWidth = j.value("controlWidth", false);
  l->controlChildHeight = j.value("controlHeight", false);
}

// d comes in holding the current settings and only the entries present in j replace them. With
// {"timer": 0.5} the start, end, ease and sound stay as they were; a null j changes nothing.
UIAnimationData animData(const json& j, UIAnimationData d) {
  if (!j.is_object()) return d;
  if (j.contains("start")) d.start = vec3(j["start"], d.start);
  if (j.contains("end")) d.end = vec3(j["end"], d.end);
  d.timer = j.value("timer", d.timer);
  if (j.contains("EaseType")) {
    const json& e = j["EaseType"];
    // An integer is cast straight to the enum, so it must be a valid Ease value; a name goes
    // through parseEase with Linear as the fallback.
    d.EaseType = e.is_number_integer() ? static_cast<eng::Ease>(e.get<int>())
                                       : eng::parseEase(e.get<std::string>(), eng::Ease::Linear);
  }
  d.needPlaySound = j.value("needPlaySound", d.needPlaySound);
  return d;
}

}  // namespace

namespace {
// The layout helpers every template may use.
const bool kBuiltinComponents = [] {
  componentMakers()["ScaleSize"] = [](eng::Node& n, const json&) { n.addComponent<ScaleSize>(); };
  componentMakers()["PrefectHeight"] = [](eng::Node& n, const json& j) {
    // Only the path is stored, because the node it names may not be built yet. Instantiate turns
    // it into a pointer at the end.
    n.addComponent<PrefectHeight>()->layoutRootPath = j.value("LayoutRoot", "");
  };
  return true;
}();
}  // namespace

// A second registration of the same type replaces the first, so registering again adds no
// duplicate.
void PanelTemplate::RegisterComponent(const std::string& type, ComponentMaker maker) {
  componentMakers()[type] = std::move(maker);
}

std::shared_ptr<PanelTemplate> PanelTemplate::Load(const std::string& path) {
  // A null entry counts as found too: a template that was missing or failed to parse is not tried
  // again until ClearCache.
  auto it = cache().find(path);
  if (it != cache().end()) return it->second;
  auto* res = eng::services().resources;
  std::optional<std::string> text = res ? res->loadText(path) : std::nullopt;
  std::shared_ptr<PanelTemplate> t;
  if (text) {
    try {
      auto parsed = std::make_shared<PanelTemplate>();
      // Checks the nesting before the parser sees the text. It sits inside the try so that a throw
      // from it ends as a logged null template, like a parse error.
      eng::requireJsonDepth(*text);
      parsed->json_ = json::parse(*text);
      if (parsed->json_.is_object()) t = parsed;
      else spdlog::error("template {} is not a JSON object", path);
    } catch (const std::exception& e) {
      spdlog::error("template {} does not parse: {}", path, e.what());
    }
  }
  cache()[path] = t;
  return t;
}

void PanelTemplate::ClearCache() { cache().clear(); }

// parent must not be null. A value of the wrong type makes the json library throw out of the whole
// recursion; Instantiate catches that for the panel's children, other callers get the exception.
eng::Node* PanelTemplate::BuildNode(const json& desc, eng::Node* parent) {
  eng::Node* n = parent->createChild(desc.value("name", "Node"));
  n->rect();
  if (desc.contains("rect")) applyRect(*n, desc["rect"]);
  // Read after applyRect, so this scale wins over one given inside "rect".
  if (desc.contains("scale")) n->localScale = vec3(desc["scale"], {1, 1, 1});
  if (desc.contains("rotation")) n->localRotation = desc["rotation"].get<float>();
  if (desc.contains("image")) applyImage(*n, desc["image"]);
  if (desc.contains("text")) applyText(*n, desc["text"]);
  if (desc.contains("mask")) {
    auto* m = n->addComponent<eng::Mask>();
    if (desc["mask"].is_object()) m->showMaskGraphic = desc["mask"].value("show", true);
  }
  if (desc.contains("layout")) applyLayout(*n, desc["layout"]);
  if (desc.contains("button")) {
    auto* b = n->addComponent<eng::Button>();
    if (desc["button"].is_object()) {
      std::string fb = desc["button"].value("feedback", "Scale");
      b->feedback = fb == "Tint" ? eng::PressFeedback::Tint : fb == "None" ? eng::PressFeedback::None : eng::PressFeedback::Scale;
    }
  }
  if (desc.contains("children"))
    for (auto& c : desc["children"]) BuildNode(c, n);
  // Components come after the children, so a maker can already find the node's subtree. An unknown
  // type is logged and skipped, and the rest of the node is still built.
  if (desc.contains("components")) {
    for (auto& c : desc["components"]) {
      std::string type = c.value("type", "");
      auto it = componentMakers().find(type);
      if (it == componentMakers().end()) {
        spdlog::error("template component {} is unknown", type);
        continue;
      }
      it->second(*n, c);
    }
  }
  // Applied last, once the subtree and the components are in place; without the entry the node
  // keeps the state it was created with.
  if (desc.contains("active")) n->setActive(desc["active"].get<bool>());
  return n;
}

eng::Node* PanelTemplate::Instantiate(const std::string& className, eng::Node* parent) const {
  eng::Node* root = parent->createChild(className);
  root->setActive(false);
  root->rect();
  try {
    if (json_.contains("children"))
      for (auto& c : json_["children"]) BuildNode(c, root);
  } catch (const std::exception& e) {
    spdlog::error("template {} is malformed: {}", className, e.what());
    // Drops the half-built tree, so a malformed template leaves no partial panel under parent.
    root->destroy();
    return nullptr;
  }
  UIPanel* panel = nullptr;
  // The maker runs with the children already built. When no class is registered, or the maker
  // returns null, a plain UIPanel stands in and takes className as its TypeName.
  if (const auto* maker = PanelFactory::Find(className)) panel = (*maker)(*root);
  if (!panel) {
    panel = root->addComponent<UIPanel>();
    panel->TypeName = className;
  }
  if (json_.contains("data")) panel->templateData = json_["data"];
  if (json_.contains("panelType")) {
    const json& pt = json_["panelType"];
    panel->panelType = pt.is_number_integer() ? static_cast<PanelType>(pt.get<int>()) : PanelTypeFromName(pt.get<std::string>());
  }
  auto* anim = root->getComponent<UIAnimation>();
  // A UIAnimation that the panel class has added is kept, and its values serve as the defaults for
  // whatever the template leaves out.
  if (!anim) anim = root->addComponent<UIAnimation>();
  if (json_.contains("UIAnimation")) {
    const json& a = json_["UIAnimation"];
    anim->animType = a.value("animType", "Scale") == "Move" ? UIAnimationType::Move : UIAnimationType::Scale;
    anim->showScaleAnim = animData(a.value("showScaleAnim", json()), anim->showScaleAnim);
    anim->showMoveAnim = animData(a.value("showMoveAnim", json()), anim->showMoveAnim);
    anim->hideScaleAnim = animData(a.value("hideScaleAnim", json()), anim->hideScaleAnim);
    anim->hideMoveAnim = animData(a.value("hideMoveAnim", json()), anim->hideMoveAnim);
  }
  // The layout helpers name their root by path; resolve once the tree exists.
  root->visit([root](eng::Node& n) {
    // A LayoutRoot that is already set is left alone; otherwise the path is followed from the
    // panel's root, not from the node that holds the component.
    if (auto* ph = n.getComponent<PrefectHeight>(); ph && !ph->LayoutRoot && !ph->layoutRootPath.empty())
      ph->LayoutRoot = root->findPath(ph->layoutRootPath);
  });
  return root;
}
