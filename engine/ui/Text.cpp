/*
 * Draws a label as one textured quad, using a picture of the text kept between frames. Each draw
 * gathers what the picture depends on into a Key at screen pixel size and calls rebuild only when
 * that differs from the stored key_. rebuild breaks the text into lines, shrinks the font for best
 * fit and paints the lines onto one surface. draw then turns the picture's pixels back into local
 * units, aligns them in the node's rect and tints the quad.
 */
#include "engine/ui/Text.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <cmath>

#include "engine/ui/Font.h"

namespace eng {

namespace {
// Packs a colour as 0xRRGGBB without its alpha. Channels are clamped and rounded, so 0.5 becomes
// 127.5 and then 128.
uint32_t rgbOf(const Color& c) {
  auto b = [](float v) { return uint32_t(std::lround(std::clamp(v, 0.f, 1.f) * 255.f)); };
  return (b(c.r) << 16) | (b(c.g) << 8) | b(c.b);
}
SDL_Color sdlRgb(uint32_t rgb) { return {Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb), 255}; }

// Renders one line; null for an empty one.
SDL_Surface* renderLine(TTF_Font* f, const std::string& s, SDL_Color c) {
  // SDL_ttf reports empty text as an error, so blank lines are left out before they could be
  // logged as failures.
  if (s.empty()) return nullptr;
  SDL_Surface* raw = TTF_RenderUTF8_Blended(f, s.c_str(), c);
  if (!raw) {
    spdlog::error("text line could not be drawn: {}", TTF_GetError());
    return nullptr;
  }
  // Callers get a surface they must free, or null if drawing or converting failed; raw is released
  // either way.
  SDL_Surface* conv = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
  SDL_FreeSurface(raw);
  return conv;
}
}  // namespace

Text::Text() { raycastTarget = false; }
Text::Text(std::string text) : text_(std::move(text)) { raycastTarget = false; }

Vec2 Text::preferredSize() const {
  float w = 0;
  if (wrap && node()) w = node()->localRect().w;
  return preferredSize(w);
}

// Caches the face choice for draw, which runs often. The const preferredSize can't update this
// cache and asks Fonts directly.
int Text::face() {
  const uint64_t g = Fonts::generation();
  if (g != faceGeneration_ || text_ != faceText_) {
    faceGeneration_ = g;
    faceText_ = text_;
    face_ = Fonts::faceFor(text_);
  }
  return face_;
}

// Measures at fontSize in canvas units, without the screen scale or best fit. An outline counts on
// both sides, so a width of 2 adds 4 to both width and height.
Vec2 Text::preferredSize(float maxWidth) const {
  if (text_.empty()) return {};
  TTF_Font* f = Fonts::use(int(std::lround(fontSize)), bold, 0, Fonts::faceFor(text_));
  if (!f) return {};
  TextLines tl = breakLines(f, text_, maxWidth > 0 ? int(std::floor(maxWidth)) : 0, lineSpacing);
  float o = outline ? 2 * outlineWidth : 0;
  return {float(tl.width) + o, float(tl.height) + o};
}

void Text::rebuild(const Key& want, int minPixelSize) {
  // The key is stored before anything can fail, so an empty text or a missing font is not tried
  // again on every draw, only once the key changes.
  key_ = want;
  picture_.reset();
  ++rebuilds_;
  int px = want.pixelSize;
  renderedPx_ = px;
  if (want.text.empty()) return;
  TTF_Font* f = Fonts::use(px, want.bold, 0, want.face);
  if (!f) return;
  TextLines tl = breakLines(f, want.text, want.wrapPx, want.lineSpacing);
  if (want.bestFit && want.wrapPx > 0) {
    auto fits = [&](const TextLines& t) {
      return t.width + 2 * want.outlinePx <= want.wrapPx && t.height + 2 * want.outlinePx <= want.fitHeightPx;
    };
    if (!fits(tl)) {
      // Largest size that fits, by bisection between the minimum and the asked size.
      int lo = std::max(1, minPixelSize), hi = px - 1;
      // The minimum is the fallback: if no size tried fits, the text is drawn at it and may exceed
      // the rect. With a minimum of 10 and an asked size of 36, the search covers 10 to 35 and
      // tries 22 first.
      int best = lo;
      while (lo <= hi) {
        int mid = (lo + hi) / 2;
        if (fits(breakLines(Fonts::use(mid, want.bold, 0, want.face), want.text, want.wrapPx, want.lineSpacing))) {
          best = mid;
          lo = mid + 1;
        } else {
          hi = mid - 1;
        }
      }
      px = best;
      // tl still holds the lines broken at the asked size, so font and lines are both fetched
      // again for the size chosen.
      f = Fonts::use(px, want.bold, 0, want.face);
      tl = breakLines(f, want.text, want.wrapPx, want.lineSpacing);
    }
  }
  renderedPx_ = px;
  int o = want.outlinePx;
  int w = tl.width + 2 * o, h = tl.height + 2 * o;
  if (w <= 0 || h <= 0) return;
  SDL_Surface* dst = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_RGBA32);
  if (!dst) return;
  SDL_FillRect(dst, nullptr, SDL_MapRGBA(dst->format, 0, 0, 0, 0));
  bool outlined = o > 0;
  // Without an outline the glyphs are white, so the tint at draw time gives them their colour.
  // With one, both colours are painted in, as a single tint couldn't keep them apart.
  SDL_Color fill = outlined ? sdlRgb(want.fillRgb) : SDL_Color{255, 255, 255, 255};
  SDL_Color edge = sdlRgb(want.outlineRgb);
  for (size_t i = 0; i < tl.lines.size(); ++i) {
    int lw = tl.widths[i];
    // Lines are aligned against the widest line, not the rect: a 60 pixel line in a 100 pixel
    // block starts at 20 when centred. draw places the block itself.
    int x = want.align == int(HAlign::Left) ? 0 : want.align == int(HAlign::Center) ? (tl.width - lw) / 2 : tl.width - lw;
    int y = int(i) * tl.lineHeight;
    if (outlined) {
      SDL_Surface* back = renderLine(Fonts::use(px, want.bold, o, want.face), tl.lines[i], edge);
      if (back) {
        SDL_SetSurfaceBlendMode(back, SDL_BLENDMODE_BLEND);
        SDL_Rect r{x, y, back->w, back->h};
        SDL_BlitSurface(back, nullptr, dst, &r);
        SDL_FreeSurface(back);
      }
    }
    SDL_Surface* front = renderLine(Fonts::use(px, want.bold, 0, want.face), tl.lines[i], fill);
    if (front) {
      // Onto the empty picture copy straight; over an outline blend.
      SDL_SetSurfaceBlendMode(front, outlined ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
      // The outlined glyphs reach o pixels further on each side, so the fill is moved in by o to
      // sit in their middle.
      SDL_Rect r{x + o, y + o, front->w, front->h};
      SDL_BlitSurface(front, nullptr, dst, &r);
      SDL_FreeSurface(front);
    }
  }
  picture_ = std::make_shared<Picture>(dst, "text:" + want.text.substr(0, 32));
}

void Text::draw(const DrawContext& ctx) {
  if (!ctx.renderer || !node()) return;
  const Affine& m = ctx.toScreen;
  // The square root of the determinant gives the scale whatever the rotation; abs covers mirrored
  // nodes. A plain doubling has a determinant of 4 and so a scale of 2.
  float scale = std::sqrt(std::abs(m.a * m.d - m.b * m.c));
  if (scale <= 0) return;
  Rect r = node()->localRect();
  Key want;
  want.text = text_;
  want.pixelSize = std::max(1, int(std::lround(fontSize * scale)));
  // The 0.01 makes up for float error: a width that comes out as 199.999 still counts as 200
  // pixels instead of losing one.
  want.wrapPx = (wrap || bestFit) && r.w > 0 ? int(std::floor(r.w * scale + 0.01f)) : 0;
  want.fitHeightPx = bestFit ? int(std::floor(r.h * scale + 0.01f)) : 0;
  want.bestFit = bestFit;
  want.outlinePx = outline ? std::max(1, int(std::lround(outlineWidth * scale))) : 0;
  want.bold = bold;
  want.align = int(alignment);
  want.lineSpacing = lineSpacing;
  want.face = face();
  // These colours are part of the key, so changing them on outlined text makes a new picture.
  // Alpha is not, so an alpha fade only changes the tint.
  if (outline) {
    want.fillRgb = rgbOf(color);
    want.outlineRgb = rgbOf(outlineColor);
  }
  if (!(want == key_) || rebuilds_ == 0) {
    rebuild(want, std::max(1, int(std::lround(minFontSize * scale))));
  }
  if (!picture_) return;
  float w = picture_->width() / scale, h = picture_->height() / scale;
  float ox = outline ? key_.outlinePx / scale : 0;
  float x = alignment == HAlign::Left ? r.x : alignment == HAlign::Center ? r.x + (r.w - w) * 0.5f : r.x + r.w - w;
  // Local y points up, so Top puts the picture's lower edge at the rect's top minus the height.
  float y = verticalAlignment == VAlign::Top ? r.y + r.h - h : verticalAlignment == VAlign::Middle ? r.y + (r.h - h) * 0.5f : r.y;
  // The outline grows outwards: keep the glyphs where an un-outlined text would be.
  if (alignment == HAlign::Left) x -= ox;
  if (alignment == HAlign::Right) x += ox;
  if (verticalAlignment == VAlign::Top) y += ox;
  if (verticalAlignment == VAlign::Bottom) y -= ox;
  Color t = outline ? Color{1, 1, 1, color.a * ctx.alpha} : tint(ctx);
  if (t.a <= 0) return;
  Vec2 tl = m.apply({x, y + h}), tr = m.apply({x + w, y + h}), br = m.apply({x + w, y}), bl = m.apply({x, y});
  if (m.b == 0 && m.c == 0) {
    // Unrotated text lands on whole pixels so it stays sharp.
    Vec2 snap{std::round(tl.x) - tl.x, std::round(tl.y) - tl.y};
    // All four corners move by the same amount, which keeps the quad at the picture's exact pixel
    // size.
    tl = tl + snap; tr = tr + snap; br = br + snap; bl = bl + snap;
  }
  std::vector<Vertex> v = {{tl, {0, 0}, t}, {tr, {1, 0}, t}, {br, {1, 1}, t}, {bl, {0, 1}, t}};
  ctx.renderer->drawTriangles(picture_.get(), v, {0, 1, 2, 0, 2, 3});
}

}  // namespace eng
