// icongen: renders the item icons, the box and question-mark pictures and the order characters
// from the Noto Color Emoji font onto consistent tiles.
//
//   icongen [--catalogue FILE] [--map FILE] [--icons DIR] [--roles DIR] [--emoji-font FILE] [--text-font FILE]
//
// Each catalogue item gets "<icon>.png" (160 x 160): a rounded tile in its family's colour, the
// emoji centred, a level pip in the lower right. Recovering producers wear a gold frame and an
// energy badge, one-shot producers a dashed frame, chests a gold frame with a star badge, and
// consumables sit on a round tile. The tool is run by hand; its output is committed.
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using json = nlohmann::json;

namespace {

// Side in pixels of the item and special pictures. Most measures are fractions of the canvas, but
// the "lock0" tape in main uses plain pixel numbers that fit 160, so change them together.
constexpr int kTile = 160;
constexpr int kRole = 200;
constexpr int kEmojiBitmapSize = 109;  // the only size the colour bitmaps exist at

// The colour is not multiplied by alpha, and blend, drawPicture and savePng all count on that. The
// defaults make a new pixel fully clear.
struct Rgba {
  float r = 0, g = 0, b = 0, a = 0;  // straight alpha, 0..1
};

// "#E8B23A" gives 232, 178 and 58, each divided by 255. Text that is not seven characters starting
// with '#' yields black; alpha comes only from the argument. Text of the right shape whose first
// digit is not hexadecimal makes stoul throw.
Rgba hexColour(const std::string& hex, float alpha = 1.f) {
  unsigned v = 0;
  if (hex.size() == 7 && hex[0] == '#') v = static_cast<unsigned>(std::stoul(hex.substr(1), nullptr, 16));
  return {((v >> 16) & 255) / 255.f, ((v >> 8) & 255) / 255.f, (v & 255) / 255.f, alpha};
}

// t is not clamped here, so a caller whose t can leave 0..1 has to clamp it first, as the gradient
// in tile does.
Rgba mix(Rgba a, Rgba b, float t) {
  return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t, a.a + (b.a - a.a) * t};
}

Rgba shade(Rgba c, float f) {  // f < 0 darkens, f > 0 lightens
  // The target takes the alpha of c, so only the colour moves. With f = -0.28 each channel is
  // multiplied by 0.72; with f = 0.35 a channel of 0.6 becomes 0.6 + 0.4 * 0.35 = 0.74.
  Rgba target = f < 0 ? Rgba{0, 0, 0, c.a} : Rgba{1, 1, 1, c.a};
  return mix(c, target, std::fabs(f));
}

// A straight-alpha float canvas; composited with "over".
class Canvas {
 public:
  Canvas(int w, int h) : w_(w), h_(h), px_(static_cast<size_t>(w) * h) {}
  int width() const { return w_; }
  int height() const { return h_; }

  void blend(int x, int y, Rgba c, float coverage) {
    // Pixels off the canvas are dropped, so shapes and pictures may hang over the edge without
    // clipping by the caller.
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    float sa = c.a * std::clamp(coverage, 0.f, 1.f);
    if (sa <= 0) return;
    Rgba& d = px_[static_cast<size_t>(y) * w_ + x];
    float oa = sa + d.a * (1 - sa);
    if (oa <= 0) return;
    // Dividing by the resulting alpha keeps the stored colour straight. White at half coverage on
    // a clear pixel has sa = oa = 0.5 and stays 1.0 white at alpha 0.5; without the division it
    // would turn grey and leave dark fringes. Half-transparent red over opaque blue gives oa = 1
    // and 0.5 of each.
    d.r = (c.r * sa + d.r * d.a * (1 - sa)) / oa;
    d.g = (c.g * sa + d.g * d.a * (1 - sa)) / oa;
    d.b = (c.b * sa + d.b * d.a * (1 - sa)) / oa;
    d.a = oa;
  }

  // Fills every pixel whose signed distance (negative inside) is below zero, anti-aliased;
  // colourAt lets a fill vary across the shape (gradients).
  template <class Dist, class ColourAt>
  void fillShape(Dist dist, ColourAt colourAt) {
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        // The distance is taken at the pixel's centre and must be in pixels for the edge to come
        // out one pixel wide. Coverage is 0.5 - d: at d = -0.2 it is 0.7, on the outline 0.5, and
        // from d = -0.5 inwards blend clamps it to full.
        float d = dist(x + 0.5f, y + 0.5f);
        if (d < 0.5f) blend(x, y, colourAt(x + 0.5f, y + 0.5f), 0.5f - d);
      }
  }

  // Draws an RGBA picture scaled into the box (area-averaged, so downscaling stays smooth).
  void drawPicture(const std::vector<Rgba>& src, int sw, int sh, float bx, float by, float bw, float bh) {
    // Rounding outwards takes in pixels the box only partly touches; their lower alpha is worked
    // out below.
    int x0 = static_cast<int>(std::floor(bx)), y0 = static_cast<int>(std::floor(by));
    int x1 = static_cast<int>(std::ceil(bx + bw)), y1 = static_cast<int>(std::ceil(by + bh));
    // Source pixels per canvas pixel on each axis: above 1 shrinks the picture, below 1 enlarges
    // it.
    float sx = sw / bw, sy = sh / bh;
    for (int y = y0; y < y1; ++y)
      for (int x = x0; x < x1; ++x) {
        // The stretch of the source that this canvas pixel covers. With sx = 1.5 and bx = 0, pixel
        // 1 covers 1.5 to 3, so source column 1 weighs 0.5 and column 2 weighs 1.
        float u0 = (x - bx) * sx, u1 = (x + 1 - bx) * sx;
        float v0 = (y - by) * sy, v1 = (y + 1 - by) * sy;
        float r = 0, g = 0, b = 0, a = 0, area = 0;
        // The loops are limited to the source, so the part of the footprint beyond its edge adds
        // nothing.
        for (int v = std::max(0, static_cast<int>(std::floor(v0))); v < std::min(sh, static_cast<int>(std::ceil(v1))); ++v) {
          float wy = std::min<float>(v + 1, v1) - std::max<float>(v, v0);
          for (int u = std::max(0, static_cast<int>(std::floor(u0))); u < std::min(sw, static_cast<int>(std::ceil(u1))); ++u) {
            float wx = std::min<float>(u + 1, u1) - std::max<float>(u, u0);
            float wgt = wx * wy;
            if (wgt <= 0) continue;
            const Rgba& p = src[static_cast<size_t>(v) * sw + u];
            // Colours are weighted by their alpha as well as their area, which keeps the hidden
            // colour of clear pixels from bleeding into the edges.
            r += p.r * p.a * wgt; g += p.g * p.a * wgt; b += p.b * p.a * wgt; a += p.a * wgt;
            area += wgt;
          }
        }
        // Skips footprints that meet no visible source, which would also divide by zero below.
        if (area <= 0 || a <= 0) continue;
        // The alpha is divided by the whole footprint, not by the area found inside the source. A
        // pixel half outside an opaque picture thus gets alpha 0.5, which smooths the picture's
        // border.
        blend(x, y, {r / a, g / a, b / a, 1.f}, a / ((u1 - u0) * (v1 - v0)));
      }
  }

  bool savePng(const fs::path& path) const {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w_, h_, 32, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    auto* out = static_cast<uint8_t*>(s->pixels);
    for (int y = 0; y < h_; ++y)
      for (int x = 0; x < w_; ++x) {
        const Rgba& p = px_[static_cast<size_t>(y) * w_ + x];
        // Rows are stepped by pitch because SDL may pad them beyond w_ * 4 bytes. The RGBA32
        // format fixes the byte order as red, green, blue, alpha on every platform.
        uint8_t* o = out + y * s->pitch + x * 4;
        o[0] = static_cast<uint8_t>(std::lround(std::clamp(p.r, 0.f, 1.f) * 255));
        o[1] = static_cast<uint8_t>(std::lround(std::clamp(p.g, 0.f, 1.f) * 255));
        o[2] = static_cast<uint8_t>(std::lround(std::clamp(p.b, 0.f, 1.f) * 255));
        o[3] = static_cast<uint8_t>(std::lround(std::clamp(p.a, 0.f, 1.f) * 255));
      }
    bool ok = IMG_SavePNG(s, path.string().c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
  }

 private:
  int w_, h_;
  std::vector<Rgba> px_;
};

float roundedRectDist(float x, float y, float cx, float cy, float hw, float hh, float rad) {
  // q measures how far the point lies beyond the inner box on which the corner circles are
  // centred, so rad must not exceed hw or hh. With half size 74 and rad 30, a point 74 to the
  // right of the centre has qx = 30 and qy = -44, giving 30 - 30 = 0, on the outline. The centre
  // itself gives -44 - 30 = -74.
  float qx = std::fabs(x - cx) - (hw - rad), qy = std::fabs(y - cy) - (hh - rad);
  float ox = std::max(qx, 0.f), oy = std::max(qy, 0.f);
  return std::sqrt(ox * ox + oy * oy) + std::min(std::max(qx, qy), 0.f) - rad;
}

float circleDist(float x, float y, float cx, float cy, float r) { return std::hypot(x - cx, y - cy) - r; }

// Decodes UTF-8 into code points, dropping the emoji presentation selector (U+FE0F), which the
// font does not draw as a glyph of its own.
std::vector<uint32_t> codePoints(const std::string& s) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    auto c = static_cast<unsigned char>(s[i]);
    uint32_t cp = 0;
    // The lead byte's high bits tell the sequence length, and the next line keeps its payload
    // bits. "⚡" is E2 9A A1: three bytes, starting with 2, then 0x9A, then 0x26A1.
    int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : 4;
    cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    // A sequence cut off by the end of the string is decoded from the bytes there are; i then
    // passes the end and the loop stops.
    for (int k = 1; k < n && i + k < s.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += n;
    if (cp != 0xFE0F) out.push_back(cp);
  }
  return out;
}

// The inverse of codePoints. Renderer::emoji needs it to hand SDL_ttf the text without the dropped
// selectors.
std::string utf8(const std::vector<uint32_t>& cps) {
  std::string s;
  for (uint32_t cp : cps) {
    if (cp < 0x80) s += static_cast<char>(cp);
    else if (cp < 0x800) { s += static_cast<char>(0xC0 | (cp >> 6)); s += static_cast<char>(0x80 | (cp & 0x3F)); }
    else if (cp < 0x10000) {
      s += static_cast<char>(0xE0 | (cp >> 12)); s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
      s += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
      s += static_cast<char>(0xF0 | (cp >> 18)); s += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
      s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F)); s += static_cast<char>(0x80 | (cp & 0x3F));
    }
  }
  return s;
}

// Pixels lie row by row, w * h of them. After a successful renderText both sides are at least 1,
// which drawCentred needs because it divides by them.
struct Picture {
  std::vector<Rgba> px;
  int w = 0, h = 0;
};

// Renders text with a font into a straight-alpha picture, cropped to its visible pixels.
bool renderText(TTF_Font* font, const std::string& text, SDL_Color colour, Picture& out, std::string& err) {
  SDL_Surface* raw = TTF_RenderUTF8_Blended(font, text.c_str(), colour);
  if (!raw) { err = TTF_GetError(); return false; }
  // Converting to a fixed byte order lets the code below read alpha at offset 3 whatever format
  // SDL_ttf returned.
  SDL_Surface* s = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  if (!s) { err = SDL_GetError(); return false; }
  // The bounds start inside out, so maxX is still -1 when no pixel passes the test. Alpha of 8 or
  // less counts as invisible and cannot widen the crop.
  int minX = s->w, minY = s->h, maxX = -1, maxY = -1;
  auto* p = static_cast<uint8_t*>(s->pixels);
  for (int y = 0; y < s->h; ++y)
    for (int x = 0; x < s->w; ++x)
      if (p[y * s->pitch + x * 4 + 3] > 8) {
        minX = std::min(minX, x); maxX = std::max(maxX, x); minY = std::min(minY, y); maxY = std::max(maxY, y);
      }
  if (maxX < 0) { SDL_FreeSurface(s); err = "rendered nothing visible"; return false; }
  // Cropping makes later centring follow the visible drawing instead of the font's line height and
  // side bearings.
  out.w = maxX - minX + 1;
  out.h = maxY - minY + 1;
  out.px.resize(static_cast<size_t>(out.w) * out.h);
  for (int y = 0; y < out.h; ++y)
    for (int x = 0; x < out.w; ++x) {
      const uint8_t* q = p + (y + minY) * s->pitch + (x + minX) * 4;
      out.px[static_cast<size_t>(y) * out.w + x] = {q[0] / 255.f, q[1] / 255.f, q[2] / 255.f, q[3] / 255.f};
    }
  SDL_FreeSurface(s);
  return true;
}

// Owns both fonts. Pass it by reference, since a copy would close the same fonts again, and
// destroy it before TTF_Quit.
class Renderer {
 public:
  // Must succeed before emoji or label is called. If the second font fails to open, the destructor
  // still closes the first.
  bool open(const std::string& emojiFont, const std::string& textFont, std::string& err) {
    emoji_ = TTF_OpenFont(emojiFont.c_str(), kEmojiBitmapSize);
    if (!emoji_) { err = "cannot open emoji font " + emojiFont + ": " + TTF_GetError(); return false; }
    // The size only sets the sharpness of the level numbers, as drawCentred scales them to fit
    // afterwards.
    text_ = TTF_OpenFont(textFont.c_str(), 30);
    if (!text_) { err = "cannot open text font " + textFont + ": " + TTF_GetError(); return false; }
    TTF_SetFontStyle(text_, TTF_STYLE_BOLD);
    return true;
  }
  ~Renderer() {
    if (emoji_) TTF_CloseFont(emoji_);
    if (text_) TTF_CloseFont(text_);
  }

  bool emoji(const std::string& e, Picture& out, std::string& err) {
    auto cps = codePoints(e);
    if (cps.empty()) { err = "empty emoji"; return false; }
    // A missing glyph would be drawn as the font's placeholder without an error, so each code
    // point is checked first. The joiner U+200D is exempt: it only binds its neighbours into one
    // picture.
    for (uint32_t cp : cps)
      if (cp != 0x200D && !TTF_GlyphIsProvided32(emoji_, cp)) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "U+%04X", cp);
        err = std::string("the emoji font has no glyph for ") + buf;
        return false;
      }
    return renderText(emoji_, utf8(cps), SDL_Color{255, 255, 255, 255}, out, err);
  }
  bool label(const std::string& t, Picture& out, std::string& err) {
    return renderText(text_, t, SDL_Color{255, 255, 255, 255}, out, err);
  }

 private:
  TTF_Font* emoji_ = nullptr;
  TTF_Font* text_ = nullptr;
};

// Selects the tile's outline and frame. main also uses it for looks alone: order characters take
// Consumable for the round tile, special pictures take Normal.
enum class Kind { Normal, Producer, OneShot, Chest, Consumable };

void drawCentred(Canvas& c, const Picture& p, float cx, float cy, float maxW, float maxH) {
  // The smaller ratio fits both sides and keeps the proportions. A 136 x 128 picture in a 102.4
  // box gets k = 0.753 and is drawn about 102.4 x 96.4. Small pictures are enlarged the same way.
  float k = std::min(maxW / p.w, maxH / p.h);
  float w = p.w * k, h = p.h * k;
  c.drawPicture(p.px, p.w, p.h, cx - w / 2, cy - h / 2, w, h);
}

// A small round badge with an emoji in it.
void badge(Canvas& c, Renderer& r, const std::string& e, float cx, float cy, float rad, Rgba fill) {
  // A white disc 2.5 pixels larger goes down first; the coloured disc then leaves it showing as a
  // ring.
  c.fillShape([&](float x, float y) { return circleDist(x, y, cx, cy, rad + 2.5f); },
              [&](float, float) { return Rgba{1, 1, 1, 1}; });
  c.fillShape([&](float x, float y) { return circleDist(x, y, cx, cy, rad); }, [&](float, float) { return fill; });
  Picture p;
  std::string err;
  // When the emoji cannot be rendered the disc stays empty, and the message is not passed on to
  // the caller.
  if (r.emoji(e, p, err)) drawCentred(c, p, cx, cy, rad * 1.45f, rad * 1.45f);
}

// Paints from back to front: shadow, frame, dashes, body, gloss. Each layer covers the middle of
// the one before, so the order decides what remains visible.
void tile(Canvas& c, Rgba base, Kind kind) {
  const float s = static_cast<float>(c.width());
  // On a 160 canvas the margin is 6.4, the half size 73.6 and the corner radius 32. The margin
  // leaves room for the shadow, which is shifted down by 3.2.
  const float m = s * 0.04f, half = s / 2 - m, rad = s * 0.2f, mid = s / 2;
  // A larger inset shrinks the outline evenly. The corner radius shrinks with it so that nested
  // outlines stay parallel, but not below 2.
  auto shape = [&](float x, float y, float inset) {
    if (kind == Kind::Consumable) return circleDist(x, y, mid, mid, half - inset);
    return roundedRectDist(x, y, mid, mid, half - inset, half - inset, std::max(rad - inset, 2.f));
  };
  Rgba border = shade(base, -0.28f);
  Rgba gold = hexColour("#E8B23A");
  bool goldFrame = kind == Kind::Producer || kind == Kind::Chest;
  // soft shadow
  c.fillShape([&](float x, float y) { return shape(x, y - s * 0.02f, 0) + 1.5f; },
              [&](float, float) { return Rgba{0, 0, 0, 0.18f}; });
  // Fills the whole outline with the frame colour; the body painted later leaves only a ring of
  // it.
  c.fillShape([&](float x, float y) { return shape(x, y, 0); },
              [&](float, float) { return goldFrame ? gold : border; });
  if (kind == Kind::OneShot) {
    // dashed frame: the border shows through gaps in a lighter ring
    c.fillShape([&](float x, float y) {
      // Adding 7 pi makes the angle positive, so fmod never returns a negative remainder. Each pi
      // / 8 of the turn is half dash, half gap, which makes 16 dashes; in the gaps the huge
      // distance paints nothing.
      float d = shape(x, y, 2.f);
      float ang = std::atan2(y - mid, x - mid);
      return (std::fmod(ang + 7.f * 3.14159265f, 3.14159265f / 8) < 3.14159265f / 16) ? d : 1e9f;
    }, [&](float, float) { return Rgba{1, 1, 1, 0.9f}; });
  }
  // Sets the visible frame width: 8 pixels for gold and 4 otherwise on a 160 canvas. Dashes begin
  // at inset 2, so about 2 pixels of them remain outside the body.
  float inset = goldFrame ? s * 0.05f : s * 0.025f;
  // The body runs from a tint 35% lighter at the top margin to the plain base colour at the bottom
  // one.
  c.fillShape([&](float x, float y) { return shape(x, y, inset); },
              [&](float, float y) { return mix(shade(base, 0.35f), base, std::clamp((y - m) / (s - 2 * m), 0.f, 1.f)); });
  // top gloss
  c.fillShape([&](float x, float y) { return std::max(shape(x, y, inset + s * 0.03f), y - mid * 0.7f); },
              [&](float, float) { return Rgba{1, 1, 1, 0.22f}; });
}

void levelPip(Canvas& c, Renderer& r, int level, Rgba base) {
  const float s = static_cast<float>(c.width());
  // On a 160 canvas the pip is centred at 128 with radius 18.4. Its white ring reaches 148.9,
  // inside the tile's edge at 153.6.
  float cx = s * 0.80f, cy = s * 0.80f, rad = s * 0.115f;
  c.fillShape([&](float x, float y) { return circleDist(x, y, cx, cy, rad + 2.5f); },
              [&](float, float) { return Rgba{1, 1, 1, 1}; });
  c.fillShape([&](float x, float y) { return circleDist(x, y, cx, cy, rad); },
              [&](float, float) { return shade(base, -0.45f); });
  Picture p;
  std::string err;
  // The box of about 23.9 x 21.2 limits both sides, so numbers with more digits are drawn smaller
  // instead of spilling over the disc.
  if (r.label(std::to_string(level), p, err)) drawCentred(c, p, cx, cy, rad * 1.3f, rad * 1.15f);
}

bool readJson(const fs::path& p, json& out, std::string& err) {
  std::ifstream in(p);
  if (!in) { err = "cannot read " + p.string(); return false; }
  // The parser throws on malformed text; catching it here turns that into a message naming the
  // file. Only the syntax is checked, not whether the expected entries exist.
  try {
    out = json::parse(in);
  } catch (const std::exception& e) {
    err = p.string() + ": " + e.what();
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const fs::path root = PETALUNE_SOURCE_DIR;
  std::string catalogue = (root / "content/json/mergeitemdata.json").string();
  std::string mapFile = (root / "tools/icongen/icons.json").string();
  std::string iconsDir = (root / "assets/Icons").string();
  std::string rolesDir = (root / "assets/roleImage").string();
  std::string emojiFont = "/usr/share/fonts/truetype/noto/NotoColorEmoji.ttf";
  std::string textFont = (root / "assets/fonts/wqy-microhei.ttc").string();
  CLI::App app{"Renders item icons and order characters from the colour emoji font"};
  app.add_option("--catalogue", catalogue, "item catalogue (mergeitemdata.json)");
  app.add_option("--map", mapFile, "emoji and colours per item, family and character");
  app.add_option("--icons", iconsDir, "output folder for item pictures");
  app.add_option("--roles", rolesDir, "output folder for order characters");
  app.add_option("--emoji-font", emojiFont, "colour emoji font");
  app.add_option("--text-font", textFont, "font for the level numbers");
  CLI11_PARSE(app, argc, argv);

  std::string err;
  json items, map;
  // The second file is read only if the first succeeded, so err describes the first failure.
  if (!readJson(catalogue, items, err) || !readJson(mapFile, map, err)) {
    std::fprintf(stderr, "icongen: %s\n", err.c_str());
    return 1;
  }
  // No SDL subsystem is requested: everything is drawn in memory, so no display is needed.
  if (SDL_Init(0) != 0 || TTF_Init() != 0) {
    std::fprintf(stderr, "icongen: SDL/TTF init failed: %s\n", SDL_GetError());
    return 1;
  }
  int failures = 0, written = 0;
  {
    // The enclosing block ends the Renderer's life before TTF_Quit, since its destructor still
    // calls SDL_ttf to close the fonts.
    Renderer r;
    if (!r.open(emojiFont, textFont, err)) {
      std::fprintf(stderr, "icongen: %s\n", err.c_str());
      return 1;
    }
    fs::create_directories(iconsDir);
    fs::create_directories(rolesDir);
    // Reports and counts a problem without stopping, so one run lists the problems of many
    // entries. The loops skip the entry after it, leaving any earlier picture of that name
    // untouched.
    auto fail = [&](const std::string& what) {
      std::fprintf(stderr, "icongen: %s\n", what.c_str());
      ++failures;
    };

    for (const auto& it : items) {
      int id = it.value("id", 0);
      std::string key = std::to_string(id);
      // Without an "icon" entry the file is named after the id. Items that share an icon name
      // write the same file, and the last one wins.
      std::string icon = it.value("icon", key);
      // If the map has no "items" at all, the lookup yields null, contains returns false, and each
      // item is reported here.
      if (!map["items"].contains(key)) { fail("item " + key + ": no emoji in " + mapFile); continue; }
      std::string fam = std::to_string(it.value("species", 0));
      if (!map["families"].contains(fam)) { fail("item " + key + ": no colour for family " + fam); continue; }
      // The order of the tests matters: a container flagged both chest and disposable becomes a
      // Chest, and "canuse" is looked at only for items that are not containers.
      Kind kind = Kind::Normal;
      if (it.value("iscontainer", false))
        kind = it.value("ischest", false) ? Kind::Chest : it.value("isdisposable", false) ? Kind::OneShot : Kind::Producer;
      else if (it.value("canuse", false))
        kind = Kind::Consumable;
      Rgba base = hexColour(map["families"][fam].get<std::string>());
      Canvas c(kTile, kTile);
      tile(c, base, kind);
      Picture e;
      if (!r.emoji(map["items"][key].get<std::string>(), e, err)) { fail("item " + key + ": " + err); continue; }
      // The centre sits at 0.47 of the height, 4.8 pixels above the middle, which leaves more room
      // for the level pip below.
      drawCentred(c, e, kTile * 0.5f, kTile * 0.47f, kTile * 0.64f, kTile * 0.64f);
      // The badges sit in the upper left, centred at 32 with radius 16, opposite the pip. At most
      // one is drawn, as an item has a single kind.
      if (kind == Kind::Producer) badge(c, r, "⚡", kTile * 0.2f, kTile * 0.2f, kTile * 0.1f, hexColour("#4A90D9"));
      if (kind == Kind::Chest) badge(c, r, "⭐", kTile * 0.2f, kTile * 0.2f, kTile * 0.1f, hexColour("#E07A3F"));
      if (kind == Kind::OneShot) badge(c, r, "✋", kTile * 0.2f, kTile * 0.2f, kTile * 0.1f, hexColour("#5BAA6A"));
      // Drawn after the emoji so that the number stays readable where they overlap.
      levelPip(c, r, it.value("level", 0), base);
      fs::path out = fs::path(iconsDir) / (icon + ".png");
      if (!c.savePng(out)) { fail("cannot write " + out.string() + ": " + IMG_GetError()); continue; }
      ++written;
    }

    // Each value is an array of emoji, then colour. An absent "special" section simply gives no
    // rounds of the loop.
    for (const auto& [name, v] : map["special"].items()) {
      Canvas c(kTile, kTile);
      tile(c, hexColour(v[1].get<std::string>()), Kind::Normal);
      if (name == "lock0") {
        // a taped parcel: the box a hidden item waits in
        Rgba tape = hexColour("#B98B5A", 0.85f);
        // The larger of two distances is the overlap of two shapes: a vertical strip 22.4 wide and
        // the tile's outline drawn in by 6. The tape therefore runs from y = 12 to 148. It is
        // painted before the emoji, which lies on top.
        c.fillShape([&](float x, float y) {
          return std::max(std::fabs(x - kTile / 2.f) - kTile * 0.07f, roundedRectDist(x, y, 80, 80, 74, 74, 30) + 6.f);
        }, [&](float, float) { return tape; });
      }
      Picture e;
      if (!r.emoji(v[0].get<std::string>(), e, err)) { fail(name + ": " + err); continue; }
      drawCentred(c, e, kTile * 0.5f, kTile * 0.5f, kTile * 0.56f, kTile * 0.56f);
      fs::path out = fs::path(iconsDir) / (name + ".png");
      if (!c.savePng(out)) { fail("cannot write " + out.string()); continue; }
      ++written;
    }

    // Same array layout as the special pictures, but on the larger canvas; tile takes its size
    // from the canvas width, so its proportions carry over.
    for (const auto& [name, v] : map["roles"].items()) {
      Canvas c(kRole, kRole);
      tile(c, hexColour(v[1].get<std::string>()), Kind::Consumable);
      Picture e;
      if (!r.emoji(v[0].get<std::string>(), e, err)) { fail(name + ": " + err); continue; }
      drawCentred(c, e, kRole * 0.5f, kRole * 0.5f, kRole * 0.66f, kRole * 0.66f);
      fs::path out = fs::path(rolesDir) / (name + ".png");
      if (!c.savePng(out)) { fail("cannot write " + out.string()); continue; }
      ++written;
    }
  }
  TTF_Quit();
  SDL_Quit();
  std::printf("icongen: %d pictures written, %d problems\n", written, failures);
  // Any reported problem makes the exit code 1, even though the other pictures have been written.
  return failures == 0 ? 0 : 1;
}
