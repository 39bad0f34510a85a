// uiart: draws the game's UI pictures into assets/UI/ — the start screen (backdrop, title art
// in English and Chinese, loading bar, age-rating label) and the common panel pieces
// (frame, buttons, bars, toggles, HUD currency icons).
//
//   uiart [--out DIR] [--font FILE]
//
// Everything is painted from shapes (soft gradients, rounded forms, gentle shadows) plus
// lettering set in WenQuanYi Micro Hei. Run by hand; the output is committed.
//
// Nine-slice borders (left, bottom, right, top, in picture pixels) for the templates:
//   Common/panel_frame 200 × 200: 60 on every side
//   Common/btn_green|orange|blue 240 × 132: 64, 64, 64, 64
//   Common/bar_bg 120 × 48, Common/bar_fill 120 × 40: 24, 0, 24, 0 (bar_fill 20, 0, 20, 0)
//   Splash/loading_bg 160 × 67: 34, 0, 34, 0
//   Splash/loading_fill 200 × 82: 40, 0, 40, 0, drawn at half scale (41 high)
//   Common/toggle_on|off 160 × 88: whole pictures
#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HudArt.h"
#include "Palette.h"
#include "Raster.h"
#include "tips_art.h"
#include "ads_art.h"
#include "shop_art.h"

// board_art.cpp
int drawBoardArt(const std::string& out);

namespace fs = std::filesystem;
using namespace uiart;

// orders_art.cpp
void DrawOrdersArt(const std::function<void(const std::string&, const Raster&)>& save);
// protection_art.cpp
void DrawProtectionArt(const std::function<void(const std::string&, const Raster&)>& save);
// tutor_art.cpp
void DrawTutorArt(const std::function<void(const std::string&, const Raster&)>& save);
// Defined in celebration_art.cpp. Like its neighbours it has no header, so this declaration must
// match the definition exactly, and it stays outside the unnamed namespace below or the linker
// would look for a local function.
void DrawCelebrationArt(const std::function<void(const std::string&, const Raster&)>& save);

namespace {

constexpr float kPi = 3.14159265f;

// ---------------------------------------------------------------- fonts and lettering

class Fonts {
 public:
  // Keeps one open font for each pixel size asked for, so repeated lettering does not reopen the
  // file. Nothing is opened until the first call of at().
  explicit Fonts(std::string path) : path_(std::move(path)) {}
  ~Fonts() {
    // Closes the fonts that at() opened, which SDL_ttf allows only while it is still running; main
    // therefore ends this object's scope before TTF_Quit.
    for (auto& [px, f] : open_) TTF_CloseFont(f);
  }
  // Returns the cached font for this size, or opens and remembers it. The pointer stays owned by
  // this object, so callers must not close it. A font that cannot be opened ends the program, so
  // callers need no null check.
  TTF_Font* at(int px) {
    auto it = open_.find(px);
    if (it != open_.end()) return it->second;
    TTF_Font* f = TTF_OpenFont(path_.c_str(), px);
    if (!f) {
      std::fprintf(stderr, "cannot open font %s: %s\n", path_.c_str(), TTF_GetError());
      std::exit(1);
    }
    // Set once on opening, so measuring and rendering at this size use the same hinting and agree
    // on glyph widths.
    TTF_SetFontHinting(f, TTF_HINTING_LIGHT);
    open_[px] = f;
    return f;
  }

 private:
  std::string path_;
  std::map<int, TTF_Font*> open_;
};

// Splits UTF-8 into one string per code point by reading the length from the lead byte: below 0x80
// is one byte, below 0xE0 two, below 0xF0 three, otherwise four. "花月小屋" is 12 bytes and gives four
// strings. The input must be valid UTF-8, since continuation bytes are not checked.
std::vector<std::string> codepoints(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char c = s[i];
    size_t n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    out.push_back(s.substr(i, n));
    i += n;
  }
  return out;
}

// A piece of text as a distance field in target pixels, its ink centred on `centre`.
struct Lettering {
  // Shared because shape() returns a closure that holds its own reference: a Shape, and the shapes
  // grown or joined from it, can outlive this Lettering.
  std::shared_ptr<Field> field;
  Box ink;  // in target pixels
  Shape shape() const {
    auto f = field;
    return {[f](float x, float y) { return f->sample(x, y); }, ink.grow(4)};
  }
};

// Lays the text out glyph by glyph (so each can bob on a gentle wave), shrunk to fit
// maxWidth, and measures it through a mask `ss` times finer than the target.
Lettering letter(Fonts& fonts, const std::string& text, float px, V2 centre, float maxWidth, float wave,
                 float tracking = 0, int ss = 3) {
  // First pass: measure at the wished size, then shrink px if the line is too wide. A natural
  // width of 900 against a maxWidth of 720 turns 220 into 176. Tracking and wave are not scaled
  // with it. The text needs at least one character, because the count of gaps is an unsigned size
  // minus one.
  int w = 0, h = 0;
  TTF_SizeUTF8(fonts.at(int(px * ss)), text.c_str(), &w, &h);
  auto glyphs = codepoints(text);
  float natural = w / float(ss) + tracking * (glyphs.size() - 1);
  if (natural > maxWidth) px *= maxWidth / natural;
  // The size may have changed, so the font is fetched and the text measured again; the mask and
  // the pen positions below are based on this second measurement.
  TTF_Font* font = fonts.at(int(px * ss));
  TTF_SizeUTF8(font, text.c_str(), &w, &h);
  // Margin in mask pixels: the wave can lift or drop a glyph by its full height, and 8 target
  // pixels more leave empty space round the ink for the distance field. With wave 10 and ss 3 it
  // is 54.
  int pad = int((wave + 8) * ss);
  int mw = w + int(tracking * ss * glyphs.size()) + pad * 2, mh = h + pad * 2;
  std::vector<float> mask(size_t(mw) * mh, 0.f);
  std::string prefix;
  for (size_t i = 0; i < glyphs.size(); ++i) {
    int gx = 0, gh = 0;
    // The pen position is the width of the text before this glyph, as the font itself sets it, so
    // separately rendered glyphs still get natural spacing.
    TTF_SizeUTF8(font, prefix.c_str(), &gx, &gh);
    if (prefix.empty()) gx = 0;
    // Extended before the two skips below, so a space, or a glyph that fails to render, still
    // pushes the later letters along.
    prefix += glyphs[i];
    if (glyphs[i] == " ") continue;
    SDL_Surface* g = TTF_RenderUTF8_Blended(font, glyphs[i].c_str(), SDL_Color{255, 255, 255, 255});
    if (!g) continue;
    // RGBA32 fixes the byte order in memory as R, G, B, A on any machine, which is what lets the
    // loop below read the coverage from the fourth byte of each pixel.
    SDL_Surface* s = SDL_ConvertSurfaceFormat(g, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(g);
    int ox = pad + gx + int(tracking * ss * i);
    // Each letter sits at its own phase of a sine. With wave 10 and ss 3 the first four shift by
    // 11, 29, 4 and -27 mask pixels; y grows downwards, so positive values drop the letter.
    int oy = pad + int(std::sin(i * 1.3f + 0.4f) * wave * ss);
    for (int y = 0; y < s->h; ++y) {
      // Rows are stepped by pitch and not by width times four, because SDL may pad them.
      const uint8_t* row = static_cast<const uint8_t*>(s->pixels) + size_t(y) * s->pitch;
      for (int x = 0; x < s->w; ++x) {
        int mx = ox + x, my = oy + y;
        if (mx < 0 || my < 0 || mx >= mw || my >= mh) continue;
        float& m = mask[size_t(my) * mw + mx];
        // Neighbouring glyph boxes can overlap once bobbed, so the stronger coverage wins; plain
        // assignment would let one letter's empty margin erase the edge of the letter before it.
        m = std::max(m, row[x * 4 + 3] / 255.f);
      }
    }
    SDL_FreeSurface(s);
  }
  // Starts as an inverted box that the first inked pixel opens. Coverage of 0.3 or less is
  // ignored, so faint antialiasing does not widen the ink, and x1 and y1 are one past the last
  // inked pixel.
  int x0 = mw, y0 = mh, x1 = 0, y1 = 0;
  for (int y = 0; y < mh; ++y)
    for (int x = 0; x < mw; ++x)
      if (mask[size_t(y) * mw + x] > 0.3f) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  // Centres on the visible ink and not on the font's line box, which holds blank space above and
  // below. For ss 3 and ink columns 54 to 1254 the ink centre is 218 target pixels; for a centre
  // of 462 the origin becomes 244 and the ink runs from 262 to 662.
  V2 inkCentre{(x0 + x1) * 0.5f / ss, (y0 + y1) * 0.5f / ss};
  V2 origin = centre - inkCentre;
  Lettering out;
  out.field = std::make_shared<Field>(mask, mw, mh, float(ss), origin);
  out.ink = {origin.x + x0 / float(ss), origin.y + y0 / float(ss), origin.x + x1 / float(ss), origin.y + y1 / float(ss)};
  return out;
}

// Plain text (no field): rendered `ss` times larger, tinted, drawn centred on `centre`.
void text(Raster& r, Fonts& fonts, const std::string& s, float px, V2 centre, Rgba colour, int ss = 3,
          float opacity = 1.f) {
  // Rendered in white so that the tint alone decides the colour. Unlike letter(), this centres the
  // whole rendered surface with its line spacing, does not shrink to fit, and draws nothing if
  // rendering fails.
  SDL_Surface* g = TTF_RenderUTF8_Blended(fonts.at(int(px * ss)), s.c_str(), SDL_Color{255, 255, 255, 255});
  if (!g) return;
  Raster t = Raster::fromSurface(g);
  SDL_FreeSurface(g);
  t.tint(colour);
  // The surface is ss times too large, so its half size is divided by ss as well: 300 pixels at ss
  // 3 are drawn 100 wide, starting 50 left of the centre.
  r.draw(t, centre.x - t.width() / (2.f * ss), centre.y - t.height() / (2.f * ss), 1.f / ss, opacity * colour.a);
}

// One part of a bubble silhouette with the paint for its own face; the outline is not stored here
// because the parts share it.
struct Bubble {
  Shape shape;
  Paint paint;
};

// Bubble lettering: one silhouette for the letters and their ornaments, a thick cream
// outline, a plum line outside it and a soft drop shadow; each body keeps its own paint.
void bubbleLettering(Raster& r, const std::vector<Bubble>& bodies, float fat, float cream, float line, float drop,
                     Rgba lineColour = kPlum) {
  Shape all = bodies.front().shape;
  for (size_t i = 1; i < bodies.size(); ++i) all = unite(all, bodies[i].shape);
  Shape outer = grow(all, fat + cream + line);
  r.fill(moved(outer, {0, drop}), kShadow, 0.32f, drop * 0.7f);
  r.fill(outer, lineColour);
  r.fill(grow(all, fat + cream), kCream);
  // A faint warm shade at the bottom of the cream band gives it thickness.
  r.fillClipped(cut(grow(all, fat + cream), moved(grow(all, fat + cream), {0, -4})), grow(all, fat + cream),
                solid(kPeachDeep), 0.35f, 0.8f);
  // The faces are painted in list order after the common outline, so later bodies lie over earlier
  // ones; the titles put their petals last to keep them on top of the letters.
  for (const Bubble& b : bodies) {
    Shape body = grow(b.shape, fat);
    r.fill(body, b.paint);
    bevel(r, body, std::max(2.f, fat * 1.2f));
  }
}

// ---------------------------------------------------------------- start screen

// Two petals that crown both titles; they share the lettering's outline.
std::vector<Bubble> titlePetals(V2 petalBase) {
  // Angles are in radians with y pointing down, so both negative angles lean up and to the right.
  // The gradients are set from petalBase, so the colours move with the petals.
  std::vector<Bubble> out;
  Shape p1 = petal(petalBase, -0.9f, 62, 38);
  Shape p2 = petal(petalBase + V2{8, 6}, -0.15f, 50, 30);
  out.push_back({p1, vertical(petalBase.y - 60, petalBase.y + 10, {kRoseLight, kRose})});
  out.push_back({p2, vertical(petalBase.y - 20, petalBase.y + 30, {hex(0xF9D9D2), kPeach})});
  return out;
}

// The crescent moon that leans on the first letter, outlined on its own so its bite stays open.
void titleMoon(Raster& r, V2 c, float R) {
  // The bite is offset up and to the right in proportion to R, for R = 40 by (24.8, -20), and the
  // whole crescent is then turned slightly about its own centre.
  Shape moon = rotated(crescent(c, R, {R * 0.62f, -R * 0.5f}, 0.8f), c, -0.2f);
  // Called after bubbleLettering, so this shadow and outline fall on the finished letters. Growing
  // by 9 and then 5 leaves a 4 pixel plum line outside a 5 pixel cream rim.
  r.fill(moved(grow(moon, 9), {0, 7}), kShadow, 0.3f, 5);
  r.fill(grow(moon, 9), kPlum);
  r.fill(grow(moon, 5), kCream);
  r.fill(moon, vertical(c.y - R, c.y + R, {kGoldLight, kGold, kGoldDeep}));
  bevel(r, moon, 3, 0.55f, 0.2f);
}

// The gradient runs over the measured ink, so the letters show the full range of tones whatever
// size letter() settled on.
Paint titleBody(const Box& ink) {
  return vertical(ink.y0, ink.y1, {hex(0xFFE0C4), hex(0xF9B3A4), hex(0xE98699)});
}

// The petals, moon and sparkles are placed from word.ink and not from fixed points, so they stay
// attached if the word is shrunk or another font is used. The 720 limit inside a 900 wide canvas
// leaves room for the outline and the moon, which hang over the ends of the word.
Raster titleEnglish(Fonts& fonts) {
  Raster r(900, 360);
  Lettering word = letter(fonts, "Petalune", 220, {462, 200}, 720, 10, 4);
  std::vector<Bubble> bodies{{word.shape(), titleBody(word.ink)}};
  auto orn = titlePetals({word.ink.x1 - 36, word.ink.y0 + 14});
  bodies.insert(bodies.end(), orn.begin(), orn.end());
  bubbleLettering(r, bodies, 5, 12, 6, 9);
  titleMoon(r, {word.ink.x0 + 4, word.ink.y0 + 2}, 40);
  sparkle(r, {word.ink.x1 + 22, word.ink.y0 + 70}, 16, kCream);
  sparkle(r, {word.ink.x0 + 80, word.ink.y0 - 22}, 11, kCream);
  sparkle(r, {word.ink.x1 - 150, word.ink.y1 + 22}, 9, kCream, 0.9f);
  return r;
}

// Built like the English title, but the word sits higher, at y 148, to make room for the ribbon.
// The ribbon's position is fixed, while the ornaments follow the measured ink.
Raster titleChinese(Fonts& fonts) {
  Raster r(900, 360);
  Lettering word = letter(fonts, "花月小屋", 176, {450, 148}, 700, 6, 10);
  std::vector<Bubble> bodies{{word.shape(), titleBody(word.ink)}};
  auto orn = titlePetals({word.ink.x1 - 24, word.ink.y0 + 6});
  bodies.insert(bodies.end(), orn.begin(), orn.end());
  bubbleLettering(r, bodies, 4, 11, 6, 9);
  titleMoon(r, {word.ink.x0 - 6, word.ink.y0 + 4}, 36);

  // "Petalune" on a small sage ribbon underneath.
  Shape ribbon = roundRect(300, 262, 600, 330, 34);
  r.fill(moved(grow(ribbon, 5), {0, 6}), kShadow, 0.28f, 5);
  r.fill(grow(ribbon, 5), kPlum);
  r.fill(ribbon, vertical(262, 330, {hex(0xB9D6AE), kSage, kSageDeep}));
  bevel(r, ribbon, 3, 0.5f, 0.2f);
  // Centred on the ribbon, whose middle is (450, 296). The limit of 250 within its 300 pixels
  // keeps at least about 25 clear at each end. The letters are filled twice, grown by 4 in dark
  // sage and then by 1 in cream, which leaves a 3 pixel outline.
  Lettering small = letter(fonts, "Petalune", 44, {450, 296}, 250, 0, 2);
  Shape s = small.shape();
  r.fill(grow(s, 4), kSageDark);
  r.fill(grow(s, 1), kCream);
  sparkle(r, {word.ink.x1 + 26, word.ink.y0 + 90}, 14, kCream);
  sparkle(r, {word.ink.x0 + 60, word.ink.y1 + 10}, 9, kCream, 0.9f);
  return r;
}

// The age-rating label: a sage badge with "8+" above a cream tag reading 适龄提示.
Raster ageLabel(Fonts& fonts) {
  Raster r(140, 180);
  Shape badge = roundRect(14, 8, 126, 120, 26);
  r.fill(moved(grow(badge, 4), {0, 5}), kShadow, 0.3f, 4);
  r.fill(grow(badge, 4), kCream);
  r.fill(badge, vertical(8, 120, {hex(0x9FCB92), hex(0x7DB27A), hex(0x5E9862)}));
  bevel(r, badge, 3, 0.45f, 0.25f);
  Lettering eight = letter(fonts, "8+", 70, {70, 66}, 90, 0, 0);
  // The same figures twice: a wider dark copy lowered by 2 and a thinner white one over it, so the
  // rim looks heavier below than above.
  r.fill(moved(grow(eight.shape(), 3), {0, 2}), kSageDark, 0.9f);
  r.fill(grow(eight.shape(), 1.2f), kWhite);
  Shape tag = roundRect(6, 130, 134, 172, 21);
  r.fill(moved(tag, {0, 4}), kShadow, 0.25f, 3);
  r.fill(grow(tag, 3), kSageDeep);
  r.fill(tag, kCream);
  // Plain text is enough here because nothing has to be grown from its shape, unlike the outlined
  // "8+" above. Its centre is the middle of the tag, (130 + 172) / 2 = 151.
  text(r, fonts, "适龄提示", 25, {70, 151}, kSageDark);
  return r;
}

Raster loadingTrack() {
  Raster r(160, 67);
  // Each radius is half the height, 61 / 2 and 47 / 2, so both shapes are pills. The inner one is
  // inset by 7 on each side and its radius is 7 smaller, which keeps the cream rim even round the
  // ends.
  Shape outer = roundRect(2, 2, 158, 63, 30.5f);
  Shape inner = roundRect(9, 9, 151, 56, 23.5f);
  r.fill(moved(outer, {0, 3}), kShadow, 0.25f, 2);
  r.fill(outer, kCream);
  r.fill(inner, hex(0x8B5B5E, 0.55f));
  // Inner shadow under the upper rim: the track reads as a groove.
  r.fillClipped(cut(inner, moved(inner, {0, 6})), inner, solid(kShadow), 0.35f, 1.5f);
  return r;
}

Raster loadingFill() {
  Raster r(200, 82);
  // Fills the picture from edge to edge with no margin or shadow. The gradient varies only with
  // height and the gloss has straight sides between its rounded ends, so stretching the middle
  // does not distort it.
  Shape body = roundRect(0, 0, 200, 82, 41);
  r.fill(body, vertical(0, 82, {hex(0xFFD9B8), hex(0xF8AE98), hex(0xE98A98)}));
  r.fillClipped(roundRect(22, 8, 178, 32, 12), body, solid(kWhite), 0.45f, 2);
  bevel(r, body, 5, 0.35f, 0.25f);
  return r;
}

// A soft plum haze rising from the bottom edge, under the bar and the notice; stretched wide.
Raster footerShade() {
  // Eight pixels of width are enough because the colour changes only with height. The shape
  // overhangs the picture by one pixel all round, so its own soft edge falls outside and the
  // border columns get the full tint.
  Raster r(8, 160);
  r.fill(roundRect(-1, -1, 9, 161, 0), vertical(0, 160, {hex(0x5A3440, 0), hex(0x5A3440, 0.18f), hex(0x5A3440, 0.5f)}));
  return r;
}

// ---------------------------------------------------------------- the backdrop

std::mt19937& rng() {
  // The fixed seed makes one build draw the same backdrop on each run. The stars and the drifting
  // petals share this one sequence, so adding or removing a draw moves whatever is drawn from it
  // afterwards.
  static std::mt19937 g(20240611);
  return g;
}
// Returns a value from a up to but not including b, and advances the shared generator.
float rnd(float a, float b) { return std::uniform_real_distribution<float>(a, b)(rng()); }

void drawPetal(Raster& r, V2 at, float size, float angle, float opacity) {
  Rgba tones[] = {kRoseLight, kRose, hex(0xF9D6CF), kPeach};
  // Cutting off the fraction gives an index from 0 to 3; the 3.99 limit keeps it inside the four
  // tones.
  Rgba c = tones[int(rnd(0, 3.99f))];
  Shape p = petal(at, angle, size, size * 0.62f);
  r.fill(moved(p, {2, 4}), kShadow, 0.10f * opacity, 3);
  r.fill(p, c, opacity);
  // Subtracting a copy moved down by 3 leaves only a thin strip along the upper edge, which
  // becomes the highlight. The same trick with the opposite shift marks lower edges elsewhere.
  r.fillClipped(cut(p, moved(p, {0, 3})), p, solid(kWhite), 0.35f * opacity, 1);
}

// The angle is in radians with y down, so -kPi / 2 points straight up. l and w are the leaf's
// length and width, and base is the end where it joins the stem.
void leaf(Raster& r, V2 base, float angle, float l, float w, Rgba c) {
  Shape s = petal(base, angle, l, w);
  r.fill(moved(s, {6, 8}), kShadow, 0.12f, 6);
  r.fill(s, c);
  r.fillClipped(cut(s, moved(s, {0, 6})), s, solid(kWhite), 0.22f, 2);
  // The midrib.
  V2 tip{base.x + std::cos(angle) * l * 0.85f, base.y + std::sin(angle) * l * 0.85f};
  // The rib stops at 85 percent of the length so that it does not poke through the tip; for a leaf
  // of 46 that is about 39 pixels.
  r.fill(capsule(base, tip, 2.2f), mix(c, kSageDark, 0.45f), 0.7f);
}

Raster backdrop() {
  // Painted strictly back to front, each layer covering the ones before it: wall, window,
  // curtains, pictures and lights, floor, plant, lamp and table, petals, vignette. Moving a block
  // changes what hides what, and moving one that uses rnd() also changes the scatter.
  const int W = 1080, H = 2400;
  const float floorY = 1890;
  Raster r(W, H);

  // Wall: warm cream with a gentle peach at the top.
  r.fill(roundRect(-10, -10, W + 10, floorY + 10, 0),
         vertical(0, floorY, {hex(0xF4DCCB), hex(0xF8E7D8), hex(0xFAEDE0), hex(0xF3DDCB)}));
  // Wallpaper: soft stripes and a scatter of tiny dots.
  for (int x = 0; x < W; x += 120) r.fill(roundRect(x + 30, -10, x + 90, floorY, 0), hex(0xEFCFBC), 0.16f);
  // Every second row starts 60 pixels further right, half the spacing, so the dots form a
  // staggered pattern. The rows that reach below y 1540 are covered by the wainscot painted next.
  for (int y = 60, row = 0; y < floorY - 40; y += 120, ++row)
    for (int x = (row % 2) * 60; x < W + 60; x += 120) r.fill(circle({float(x), float(y)}, 5), hex(0xE7B9A8), 0.35f);
  // Wainscot below a rail.
  r.fill(roundRect(-10, 1540, W + 10, floorY, 0), vertical(1540, floorY, {hex(0xE9D7C2), hex(0xE3CDB6)}));
  // Seven panels fit: the last starts at 930 and ends at 1050, leaving the same 30 pixel margin as
  // on the left.
  for (int x = 30; x < W; x += 150) {
    Shape panel = roundRect(x, 1590, x + 120, 1840, 12);
    r.fill(panel, hex(0xEEDFCC));
    r.fillClipped(cut(panel, moved(panel, {0, -4})), panel, solid(kShadow), 0.12f, 1);
  }
  r.fill(roundRect(-10, 1528, W + 10, 1552, 6), hex(0xFBF1E4));
  r.fill(roundRect(-10, 1550, W + 10, 1556, 0), kShadow, 0.10f);

  // A warm glow behind where the title sits, and a softer one round the window.
  r.fill(ellipse({540, 640}, 560, 420), radial({540, 640}, 560, {{0, hex(0xFFF6E6, 0.85f)}, {1, hex(0xFFF6E6, 0)}}));

  // Window: an arched frame on a dusk sky with the moon.
  const float wx0 = 300, wx1 = 780, wy0 = 980, wy1 = 1470, arch = 240;
  // Builds the window's outline widened by g on each side. arch equals half the width, (780 - 300)
  // / 2 = 240, so the circle's sides meet the straight ones and its top lands on wy0. If the width
  // changes, arch must change with it.
  auto windowShape = [&](float g) {
    return unite(roundRect(wx0 - g, wy0 + arch - g, wx1 + g, wy1 + g, 8),
                 circle({(wx0 + wx1) / 2, wy0 + arch}, (wx1 - wx0) / 2 + g));
  };
  r.fill(moved(windowShape(34), {0, 14}), kShadow, 0.18f, 16);
  r.fill(windowShape(34), hex(0xFFFAF2));
  r.fill(windowShape(22), hex(0xF1E2D2));
  Shape glass = windowShape(0);
  r.fill(glass, vertical(wy0, wy1, {hex(0x8E89BC), hex(0xB79BC2), hex(0xE3B2B8), hex(0xF6CDB5)}));
  for (int i = 0; i < 40; ++i) {
    // The points are drawn from a plain rectangle; clipping to the glass drops those that fall
    // outside the arch. The moon comes later and covers stars behind it.
    V2 p{rnd(wx0 + 10, wx1 - 10), rnd(wy0 + 20, wy0 + 330)};
    r.fillClipped(circle(p, rnd(1.5f, 3.2f)), glass, solid(kCream), rnd(0.5f, 0.9f));
  }
  V2 moonC{615, 1130};
  r.fillClipped(circle(moonC, 150), glass, radial(moonC, 150, {{0, hex(0xFFF3D6, 0.7f)}, {1, hex(0xFFF3D6, 0)}}));
  r.fillClipped(circle(moonC, 62), glass, vertical(moonC.y - 62, moonC.y + 62, {hex(0xFFF9E8), hex(0xFCE6B8)}));
  r.fillClipped(circle(moonC + V2{-18, -10}, 10), glass, solid(hex(0xF3D9A8)), 0.6f);
  r.fillClipped(circle(moonC + V2{20, 18}, 7), glass, solid(hex(0xF3D9A8)), 0.55f);
  // Rooftops and a hill far away.
  r.fillClipped(ellipse({420, 1490}, 300, 120), glass, solid(hex(0x9F9AB8)), 1.f);
  r.fillClipped(ellipse({720, 1500}, 260, 90), glass, solid(hex(0xA9A0BC)), 1.f);
  for (float x : {340.f, 470.f, 640.f}) {
    // Walls and gable are joined into one shape so no seam shows. The walls run on to 1480, past
    // the bottom of the glass at 1470, so clipping gives them a flat foot behind the sill.
    Shape house = unite(roundRect(x, 1390, x + 80, 1480, 4), polygon({{x - 10, 1392}, {x + 40, 1350}, {x + 90, 1392}}));
    r.fillClipped(house, glass, solid(hex(0x877FA6)), 1.f);
    r.fillClipped(roundRect(x + 28, 1412, x + 50, 1436, 3), glass, solid(hex(0xFFDFA0)), 0.9f);
  }
  // Muntins.
  r.fillClipped(roundRect(531, wy0 - 40, 549, wy1, 4), glass, solid(hex(0xFFFAF2)), 1.f);
  // The bars are deliberately longer than the glass and are trimmed by the clip, so their ends
  // follow the frame. They come after the sky and houses so that the view stays behind them.
  r.fillClipped(roundRect(wx0 - 20, 1240, wx1 + 20, 1256, 4), glass, solid(hex(0xFFFAF2)), 1.f);
  // Sill with a little pot of succulents and a candle.
  r.fill(moved(roundRect(262, 1470, 818, 1506, 12), {0, 10}), kShadow, 0.2f, 8);
  r.fill(roundRect(262, 1470, 818, 1506, 12), vertical(1470, 1506, {hex(0xFFFCF6), hex(0xEBDCCB)}));
  r.fill(roundRect(356, 1418, 412, 1470, 10), vertical(1418, 1470, {kPeach, kPeachDeep}));
  // Five leaves fan out about the vertical in steps of 0.45 radians, from -0.9 to 0.9. They start
  // 2 pixels below the pot's rim and are drawn over it.
  for (int i = 0; i < 5; ++i) leaf(r, {384, 1420}, -kPi / 2 + (i - 2) * 0.45f, 46, 26, i % 2 ? kSage : kSageDeep);
  r.fill(roundRect(664, 1400, 700, 1470, 8), vertical(1400, 1470, {kCream, kCreamDeep}));
  r.fill(ellipse({682, 1372}, 30, 40), radial({682, 1372}, 40, {{0, hex(0xFFE7A6, 0.8f)}, {1, hex(0xFFE7A6, 0)}}));
  r.fill(petal({682, 1398}, -kPi / 2, 26, 14), hex(0xFFD27A));

  // Curtains on a rod, tied back.
  r.fill(roundRect(200, 930, 880, 946, 8), hex(0xC99A7A));
  r.fill(circle({200, 938}, 16), hex(0xB5866A));
  r.fill(circle({880, 938}, 16), hex(0xB5866A));
  for (int side = 0; side < 2; ++side) {
    // s mirrors the drawing: the left curtain starts at x 200 and grows rightwards, the right one
    // starts at 880 and grows leftwards. Horizontal offsets below are multiplied by s for this
    // reason.
    float s = side ? -1.f : 1.f, x0 = side ? 880.f : 200.f;
    std::vector<V2> pts{{x0, 944}, {x0 + s * 190, 944}};
    for (int i = 0; i <= 24; ++i) {
      // Walks down the inner edge in 24 steps, t going from 0 at the rod to 1 at the hem, y 1704.
      // A bell curve centred on 0.62 pinches the width: about 190 at the top, 190 * 0.28 + 40 *
      // 0.62 = 78 at the waist, and about 228 at the hem.
      float t = i / 24.f, y = 944 + t * 760;
      // Narrow at the tie-back (about two thirds down), fuller below.
      float waist = 1 - 0.72f * std::exp(-std::pow((t - 0.62f) / 0.18f, 2));
      float width = 190 * waist + 40 * t;
      pts.push_back({x0 + s * width, y});
    }
    // The last point closes the outline at the hem, 30 pixels outside the rod end, so the outer
    // edge slants outwards.
    pts.push_back({x0 - s * 30, 1704});
    Shape drape = polygon(pts);
    r.fill(moved(drape, {s * 8, 10}), kShadow, 0.16f, 10);
    r.fill(drape, vertical(944, 1704, {hex(0xE6AAAE), kRose, hex(0xD4909C)}));
    // Folds lie 45, 90 and 135 pixels in from the outer edge as straight strips; clipping to the
    // drape makes them vanish where the curtain narrows.
    for (int k = 1; k < 4; ++k)
      r.fillClipped(roundRect(x0 + s * k * 45 - 7, 944, x0 + s * k * 45 + 7, 1704, 7), drape, solid(kRoseDeep), 0.22f, 6);
    // The tie-back wraps the curtain at its waist.
    float waist = 190 * 0.28f + 40 * 0.62f;
    // The waist above repeats the drape's formula at t = 0.62, and this point uses the same 0.62
    // and 760. Change them together or the band leaves the narrowest spot. The band reaches 14
    // pixels past the cloth on each side.
    V2 tie{x0 + s * waist * 0.5f, 944 + 0.62f * 760};
    r.fill(moved(ellipse(tie, waist * 0.5f + 14, 18), {0, 5}), kShadow, 0.18f, 4);
    r.fill(ellipse(tie, waist * 0.5f + 14, 18), vertical(tie.y - 18, tie.y + 18, {hex(0xB9D6AE), kSageDeep}));
    r.fill(ellipse(tie + V2{0, -6}, waist * 0.5f, 6), kWhite, 0.3f, 3);
  }

  // Two little framed pictures and a string of lights.
  for (int i = 0; i < 2; ++i) {
    float x = i ? 905 : 66, y = i ? 980 : 1060;
    Shape frame = roundRect(x, y, x + 120, y + 150, 12);
    r.fill(moved(frame, {0, 8}), kShadow, 0.18f, 8);
    r.fill(frame, hex(0xD9B08C));
    r.fill(roundRect(x + 12, y + 12, x + 108, y + 138, 6), kCream);
    if (i == 0) {
      // Five petals, 72 degrees apart, starting straight up; the gold disc drawn next hides the
      // point where they meet.
      for (int k = 0; k < 5; ++k) r.fill(petal({x + 60, y + 70}, k * 2 * kPi / 5 - kPi / 2, 34, 24), kRose);
      r.fill(circle({x + 60, y + 70}, 10), kGold);
      r.fill(capsule({x + 60, y + 84}, {x + 60, y + 126}, 3), kSageDeep);
    } else {
      r.fill(crescent({x + 60, y + 68}, 32, {14, -10}, 0.82f), kGold);
      r.fill(ellipse({x + 60, y + 124}, 44, 14), kSage);
    }
  }
  {
    std::vector<V2> wire;
    for (int i = 0; i <= 60; ++i) {
      // The line starts and ends 20 pixels outside the picture, so its ends are not seen. The
      // cosine runs through two periods to make two sags and the sine lowers the middle: y is 214
      // at the ends, about 335 at a quarter and 284 halfway.
      float t = i / 60.f, x = -20 + t * (W + 40);
      wire.push_back({x, 250 + 36 * std::cos(t * 2 * kPi * 2.0f) * -1 + 70 * std::sin(t * kPi)});
    }
    for (size_t i = 1; i < wire.size(); ++i) r.fill(capsule(wire[i - 1], wire[i], 2.2f), hex(0x8C7A68), 0.8f);
    // Bulbs hang from every fifth point, 3 to 58, which makes twelve. The whole-number division i
    // / 5 counts them 0 to 11, and its remainder by 3 cycles the three colours.
    for (size_t i = 3; i < wire.size(); i += 5) {
      V2 b = wire[i] + V2{0, 22};
      Rgba c = (i / 5) % 3 == 0 ? hex(0xFFE3A0) : (i / 5) % 3 == 1 ? hex(0xFFC9B0) : hex(0xEAF2D0);
      r.fill(circle(b, 50), radial(b, 50, {{0, withAlpha(c, 0.55f)}, {1, withAlpha(c, 0)}}));
      r.fill(roundRect(b.x - 6, b.y - 26, b.x + 6, b.y - 12, 3), hex(0xB5A08A));
      r.fill(ellipse(b, 12, 16), c);
      r.fill(circle(b + V2{-4, -5}, 4), kWhite, 0.7f);
    }
  }

  // Floor: honey planks.
  r.fill(roundRect(-10, floorY, W + 10, H + 10, 0), vertical(floorY, H, {hex(0xE6C09E), hex(0xDDAE8A), hex(0xD2A07E)}));
  // Planks are 64 pixels deep. Odd rows start their joints 170 further right, half the 340
  // spacing, so joints do not line up from one row to the next. Each joint ends at the seam below
  // it and starts just under the seam above.
  for (int row = 0; floorY + row * 64 < H; ++row) {
    float y = floorY + 26 + row * 64;
    r.fill(roundRect(-10, y, W + 10, y + 3, 1), hex(0xB7876A), 0.45f);
    for (float x = (row % 2) * 170 + 60; x < W; x += 340) r.fill(roundRect(x, y - 61, x + 3, y, 1), hex(0xB7876A), 0.35f);
  }
  // Painted after the planks so that the skirting covers the line where wall and floor meet.
  r.fill(roundRect(-10, floorY - 26, W + 10, floorY + 4, 4), vertical(floorY - 26, floorY + 4, {hex(0xFFF8EE), hex(0xEBDAC8)}));
  r.fill(roundRect(-10, floorY + 4, W + 10, floorY + 20, 0), kShadow, 0.12f, 8);
  // Moonlight across the floor.
  r.fill(polygon({{330, floorY}, {750, floorY}, {900, H}, {180, H}}), vertical(floorY, H, {hex(0xFFF4E0, 0.35f), hex(0xFFF4E0, 0)}));
  // A round rug.
  Shape rug = ellipse({540, 2170}, 440, 130);
  r.fill(moved(rug, {0, 12}), kShadow, 0.18f, 12);
  r.fill(rug, kSage);
  r.fill(ellipse({540, 2166}, 400, 110), hex(0xB9D3AE));
  r.fill(cut(ellipse({540, 2166}, 330, 86), ellipse({540, 2166}, 310, 76)), kCream, 0.8f);
  r.fill(ellipse({540, 2166}, 220, 52), hex(0xF0C8C4));

  // A big leafy plant in a terracotta pot, to the left.
  {
    Rgba greens[] = {kSage, kSageDeep, hex(0x8DB788), hex(0xB4D1A6)};
    V2 root{170, 1690};
    float angles[] = {-2.5f, -2.1f, -1.75f, -1.35f, -1.0f, -0.7f, -2.8f, -1.55f};
    float lengths[] = {250, 330, 380, 360, 290, 230, 200, 300};
    for (int i = 0; i < 8; ++i) {
      // The stem takes 35 percent of the length and the leaf, starting at its end, another 70
      // percent, so the plant reaches slightly past the listed length: 380 gives 133 + 266 = 399.
      V2 stemEnd{root.x + std::cos(angles[i]) * lengths[i] * 0.35f, root.y + std::sin(angles[i]) * lengths[i] * 0.35f};
      r.fill(capsule(root, stemEnd, 4), kSageDark, 0.8f);
      leaf(r, stemEnd, angles[i], lengths[i] * 0.7f, lengths[i] * 0.34f, greens[i % 4]);
    }
    Shape pot = unite(polygon({{70, 1690}, {270, 1690}, {245, 1890}, {95, 1890}}), roundRect(58, 1668, 282, 1712, 14));
    // The pot comes after the stems so that its rim, from y 1668, hides their common root at y
    // 1690.
    r.fill(moved(pot, {10, 14}), kShadow, 0.2f, 10);
    r.fill(pot, vertical(1668, 1890, {hex(0xEFA98C), hex(0xE3917A), hex(0xD07F6E)}));
    r.fill(roundRect(58, 1668, 282, 1712, 14), vertical(1668, 1712, {hex(0xF5B99F), hex(0xE89C84)}));
    r.fill(roundRect(80, 1676, 180, 1688, 6), kWhite, 0.3f);
  }

  // A floor lamp and a small round table with a teacup, to the right.
  {
    // The pole goes first: the glow tints it, and the shade then covers its upper end. The table
    // leg below is likewise drawn before the table top.
    r.fill(capsule({960, 1320}, {960, 1870}, 7), hex(0xB99478));
    r.fill(ellipse({960, 1878}, 60, 14), hex(0xA9846A));
    r.fill(ellipse({960, 1420}, 260, 300), radial({960, 1420}, 300, {{0, hex(0xFFE9B8, 0.45f)}, {1, hex(0xFFE9B8, 0)}}));
    Shape shade = grow(polygon({{900, 1190}, {1020, 1190}, {1060, 1330}, {860, 1330}}), 8);
    r.fill(moved(shade, {0, 10}), kShadow, 0.15f, 10);
    r.fill(shade, vertical(1180, 1340, {hex(0xFFF1DC), hex(0xF7D4B4)}));
    r.fill(ellipse({960, 1338}, 90, 10), hex(0xFFE6A8), 0.9f, 3);

    Shape top = ellipse({800, 1720}, 120, 26);
    r.fill(capsule({800, 1730}, {800, 1870}, 9), hex(0xC69A78));
    r.fill(ellipse({800, 1876}, 56, 12), hex(0xB38866));
    r.fill(moved(top, {0, 6}), kShadow, 0.18f, 6);
    r.fill(top, hex(0xE8C6A4));
    r.fill(roundRect(770, 1670, 830, 1716, 12), kCream);
    r.fill(cut(circle({836, 1690}, 14), circle({836, 1690}, 8)), kCream);
    r.fill(ellipse({800, 1670}, 30, 6), hex(0xC7906E));
    for (int k = 0; k < 3; ++k)
      r.fill(capsule({790.f + k * 10, 1650}, {794.f + k * 10, 1620}, 2.5f), kWhite, 0.5f, 2);
  }

  // Petals drifting in from the window.
  for (int i = 0; i < 38; ++i) {
    // These are 38 tries, not 38 petals: a point that falls in the title area is dropped. A
    // dropped one has used two random numbers and none of those for size, angle and tone, so
    // changing that area also moves the petals that follow.
    V2 p{rnd(30, 1050), rnd(380, 1900)};
    // Keep the middle of the screen clear where the title sits.
    if (p.y > 420 && p.y < 900 && p.x > 120 && p.x < 960) continue;
    drawPetal(r, p, rnd(20, 38), rnd(0, 2 * kPi), rnd(0.75f, 0.95f));
  }
  // A gentle vignette.
  r.fill(roundRect(-10, -10, W + 10, H + 10, 0),
         radial({540, 1200}, 1400, {{0, hex(0x5A3440, 0)}, {0.7f, hex(0x5A3440, 0)}, {1, hex(0x5A3440, 0.22f)}}));
  return r;
}

// ---------------------------------------------------------------- common pieces

Raster panelFrame() {
  Raster r(200, 200);
  // The rounded corners end 56 pixels in for the outer shape and 58 for the inner one, inside the
  // 60 pixel side borders, so stretching the width does not bend them.
  Shape outer = roundRect(8, 6, 192, 186, 48);
  r.fill(moved(outer, {0, 8}), kShadow, 0.28f, 5);
  r.fill(outer, vertical(6, 186, {hex(0xF2C3A6), hex(0xE6A88C)}));
  bevel(r, outer, 3, 0.5f, 0.2f);
  Shape inner = roundRect(22, 20, 178, 172, 36);
  r.fill(inner, kCream);
  // Inner shade under the top rim so the cream reads as set into the frame.
  r.fillClipped(cut(inner, moved(inner, {0, 7})), inner, solid(hex(0xC98E78)), 0.35f, 1.5f);
  return r;
}

// The body ends 10 pixels above the lip, so a band of the deep colour shows below it and gives the
// button thickness. Corners end at x 58, within the 64 pixel side border; wider forms need that
// border raised.
Raster button(Rgba light, Rgba base, Rgba deep) {
  Raster r(240, 132);
  Shape lip = roundRect(6, 14, 234, 124, 52);
  Shape body = roundRect(6, 6, 234, 114, 52);
  r.fill(moved(lip, {0, 4}), kShadow, 0.3f, 4);
  r.fill(lip, deep);
  r.fill(body, vertical(6, 114, {light, base}));
  r.fillClipped(roundRect(26, 14, 214, 50, 18), body, solid(kWhite), 0.35f, 2);
  bevel(r, body, 3, 0.4f, 0.12f);
  return r;
}

Raster closeButton() {
  Raster r(96, 96);
  Shape disc = circle({48, 46}, 40);
  r.fill(moved(disc, {0, 5}), kShadow, 0.3f, 4);
  r.fill(grow(disc, 4), kCream);
  r.fill(disc, vertical(6, 86, {hex(0xF0B0B4), kRoseDeep}));
  bevel(r, disc, 3, 0.45f, 0.2f);
  // The two strokes cross at (48, 46), the centre of the disc.
  Shape x = unite(capsule({34, 32}, {62, 60}, 6.5f), capsule({62, 32}, {34, 60}, 6.5f));
  r.fill(moved(x, {0, 2}), hex(0x8E4E60), 0.5f, 1);
  r.fill(x, kCream);
  return r;
}

Raster barTrack() {
  Raster r(120, 48);
  // Pill shapes again: radii 22 and 17 are half of the heights 44 and 34. The outer end finishes
  // at x 2 + 22 = 24, exactly the side border.
  Shape outer = roundRect(2, 2, 118, 46, 22);
  Shape inner = roundRect(7, 7, 113, 41, 17);
  r.fill(outer, kCream);
  r.fill(inner, hex(0x8B5B5E, 0.45f));
  r.fillClipped(cut(inner, moved(inner, {0, 5})), inner, solid(kShadow), 0.35f, 1.2f);
  return r;
}

Raster barFill() {
  Raster r(120, 40);
  Shape body = roundRect(0, 0, 120, 40, 20);
  r.fill(body, vertical(0, 40, {hex(0xC6E3B6), kSage, kSageDeep}));
  // The gloss's rounded end finishes at 14 + 5.5 = 19.5, just within the 20 pixel border, so the
  // stretched part holds only its straight edges.
  r.fillClipped(roundRect(14, 4, 106, 15, 5.5f), body, solid(kWhite), 0.45f, 1.2f);
  bevel(r, body, 2.5f, 0.3f, 0.2f);
  return r;
}

// Both states share the track and canvas, so swapping the pictures moves nothing but the knob,
// whose centres 42 and 118 mirror each other about the middle, 80. The tick and the ring tell the
// states apart without relying on colour.
Raster toggle(bool on) {
  Raster r(160, 88);
  Shape track = roundRect(6, 10, 154, 78, 34);
  r.fill(moved(track, {0, 4}), kShadow, 0.22f, 3);
  r.fill(grow(track, 3), kCream);
  r.fill(track, on ? vertical(10, 78, {hex(0xB6D6A8), kSageDeep}) : vertical(10, 78, {hex(0xE4D6CB), hex(0xC8B5A8)}));
  r.fillClipped(cut(track, moved(track, {0, 5})), track, solid(kShadow), 0.22f, 1.2f);
  V2 knob{on ? 118.f : 42.f, 44};
  r.fill(circle(knob + V2{0, 4}, 30), kShadow, 0.3f, 3);
  r.fill(circle(knob, 30), vertical(14, 74, {kWhite, kCreamDeep}));
  bevel(r, circle(knob, 30), 2.5f, 0.6f, 0.12f);
  if (on) {
    // The mark is placed relative to the knob's centre, so it follows if the knob is moved.
    Shape tick = unite(capsule({knob.x - 12, knob.y + 1}, {knob.x - 3, knob.y + 10}, 4.5f),
                       capsule({knob.x - 3, knob.y + 10}, {knob.x + 13, knob.y - 9}, 4.5f));
    r.fill(tick, kSageDeep);
  } else {
    r.fill(cut(circle(knob, 11), circle(knob, 5.5f)), hex(0xBBA597));
  }
  return r;
}

// HUD icons, 96 × 96: bold rounded forms with a plum outline, a cream rim and a bevel.
void iconBody(Raster& r, const Shape& s, const Paint& p) {
  // Painted from widest to narrowest, so 3 pixels of plum and 3 of cream stay visible round the
  // body. A shape passed in needs at least 6 free pixels round it, and more below for the lowered
  // shadow.
  r.fill(moved(grow(s, 6), {0, 5}), kShadow, 0.28f, 4);
  r.fill(grow(s, 6), kPlum);
  r.fill(grow(s, 3), kCream);
  r.fill(s, p);
  bevel(r, s, 3, 0.5f, 0.22f);
}

Raster iconCoin() {
  Raster r(96, 96);
  Shape coin = circle({48, 46}, 35);
  iconBody(r, coin, vertical(11, 81, {kGoldLight, kGold, kGoldDeep}));
  r.fill(cut(circle({48, 46}, 26), circle({48, 46}, 22.5f)), kGoldDeep, 0.7f);
  // A five-petal flower struck on the face.
  for (int k = 0; k < 5; ++k) r.fill(petal({48, 46}, k * 2 * kPi / 5 - kPi / 2, 17, 12), hex(0xFFF3C8), 0.95f);
  // Drawn last to cover the petals' shared base point.
  r.fill(circle({48, 46}, 4.5f), kGoldDeep);
  return r;
}

Raster iconDiamond() {
  Raster r(96, 96);
  std::vector<V2> gem{{28, 20}, {68, 20}, {84, 38}, {48, 82}, {12, 38}};
  // The outline is grown by 2, which softens the corners, while the facets below use the original
  // points; clipping them to this shape keeps them inside the rim.
  Shape s = grow(polygon(gem), 2);
  iconBody(r, s, vertical(18, 84, {kBlueLight, kBlue, kBlueDeep}));
  // Facets.
  r.fillClipped(polygon({{12, 38}, {84, 38}, {68, 20}, {28, 20}}), s, solid(hex(0xEAF5FC)), 0.55f);
  r.fillClipped(polygon({{30, 38}, {66, 38}, {48, 82}}), s, solid(hex(0xB9D8EE)), 0.8f);
  r.fillClipped(polygon({{40, 20}, {56, 20}, {64, 38}, {32, 38}}), s, solid(kWhite), 0.55f);
  r.fill(capsule({24, 30}, {30, 24}, 2.5f), kWhite, 0.8f);
  return r;
}

Raster iconEnergy() {
  Raster r(96, 96);
  Shape bolt = grow(polygon({{56, 8}, {22, 52}, {44, 52}, {36, 88}, {74, 40}, {52, 40}, {62, 8}}), 2.5f);
  iconBody(r, bolt, vertical(8, 88, {hex(0xFFF1A8), hex(0xFFD665), hex(0xF2A94A)}));
  r.fillClipped(polygon({{56, 12}, {30, 48}, {40, 48}}), bolt, solid(kWhite), 0.45f, 1);
  return r;
}

Raster iconStar() {
  Raster r(96, 96);
  Shape s = star({48, 50}, 38, 17, 6);
  iconBody(r, s, vertical(12, 88, {kGoldLight, kGold, kGoldDeep}));
  r.fillClipped(circle({40, 38}, 8), s, solid(kWhite), 0.5f, 3);
  return r;
}

Raster dim() {
  Raster r(4, 4);
  // The square overhangs the 4 by 4 picture by one pixel, so each pixel is full black without a
  // softened edge.
  r.fill(roundRect(-1, -1, 5, 5, 0), hex(0x000000));
  return r;
}

}  // namespace

// Defaults point into the source tree through a path fixed at compile time, so the tool can run
// from any folder. CLI11_PARSE returns from main itself on --help or a bad option, which is why it
// comes before anything is started. The exit code is 1 if start-up or saving a picture failed.
int main(int argc, char** argv) {
  CLI::App cli{"Draws the UI pictures into assets/UI/"};
  std::string out = std::string(PETALUNE_SOURCE_DIR) + "/assets/UI";
  std::string fontFile = std::string(PETALUNE_SOURCE_DIR) + "/assets/fonts/wqy-microhei.ttc";
  cli.add_option("--out", out, "output folder (the UI folder of the resources)");
  cli.add_option("--font", fontFile, "lettering font (Latin and CJK)");
  CLI11_PARSE(cli, argc, argv);

  // SDL_Init(0) starts no subsystem, so no display is needed. The tests differ because SDL_Init
  // and TTF_Init return 0 on success, whereas IMG_Init returns the set of formats it loaded, so 0
  // means no PNG support.
  if (SDL_Init(0) != 0 || TTF_Init() != 0 || IMG_Init(IMG_INIT_PNG) == 0) {
    std::fprintf(stderr, "SDL start-up failed: %s\n", SDL_GetError());
    return 1;
  }
  int failures = 0;
  {
    // The enclosing block makes the font cache close its fonts before TTF_Quit further down.
    Fonts fonts(fontFile);
    // Writes one picture as out/name.png, making its folder if needed, and prints its size. A
    // failed save is only counted, so the remaining pictures are still drawn.
    auto save = [&](const std::string& name, const Raster& r, bool opaque = false) {
      fs::path p = fs::path(out) / (name + ".png");
      fs::create_directories(p.parent_path());
      if (r.savePng(p.string(), opaque))
        std::printf("%-28s %4d x %-4d %7.1f KB\n", name.c_str(), r.width(), r.height(), fs::file_size(p) / 1024.0);
      else
        ++failures;
    };
    save("Splash/title_en", titleEnglish(fonts));
    save("Splash/title_cn", titleChinese(fonts));
    save("Splash/age_label", ageLabel(fonts));
    save("Splash/footer_shade", footerShade());
    save("Splash/loading_bg", loadingTrack());
    save("Splash/loading_fill", loadingFill());
    save("Common/panel_frame", panelFrame());
    save("Common/btn_green", button(hex(0xC2E2B2), hex(0x8FBF86), hex(0x5F8F5E)));
    save("Common/btn_orange", button(hex(0xFFD2A8), hex(0xF6A676), hex(0xC9795A)));
    save("Common/btn_blue", button(hex(0xCFE6F5), hex(0x8DBBDF), hex(0x5F8AB5)));
    save("Common/btn_close", closeButton());
    save("Common/dim", dim(), true);
    save("Common/bar_bg", barTrack());
    save("Common/bar_fill", barFill());
    save("Common/icon_coin", iconCoin());
    save("Common/icon_diamond", iconDiamond());
    save("Common/icon_energy", iconEnergy());
    save("Common/icon_star", iconStar());
    save("Common/toggle_on", toggle(true));
    save("Common/toggle_off", toggle(false));
    save("Splash/bg", backdrop(), true);
    // The drawing units get a wrapper round save, so their files share the output folder and the
    // failure count. Units whose callback has no opaque argument fall back to false.
    drawHudArt([&](const std::string& name, const Raster& r, bool opaque) { save(name, r, opaque); });
    // The board unit writes its files itself, so it takes the folder and hands back its own
    // failure count to add here.
    failures += drawBoardArt(out);
    DrawOrdersArt([&](const std::string& name, const Raster& r) { save(name, r); });
    drawTipsArt([&](const std::string& name, const Raster& r) { save(name, r); });
    drawAdsArt([&](const std::string& name, const Raster& r, bool opaque) { save(name, r, opaque); });
    DrawProtectionArt([&](const std::string& name, const Raster& r) { save(name, r); });
    DrawTutorArt([&](const std::string& name, const Raster& r) { save(name, r); });
    DrawCelebrationArt([&](const std::string& name, const Raster& r) { save(name, r); });
    drawShopArt([&](const std::string& name, const Raster& r) { save(name, r); });
  }
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
  return failures ? 1 : 0;
}
