/*
 * Keeps one process-wide chain of font faces, opens them on demand from memory, and breaks text
 * into lines measured with them. Calls that need a font go through openFonts, which builds the
 * chain once and tries again the faces still waiting for their file. A caller picks a face for its
 * text with faceFor, sets it up with use, and passes the result to breakLines. Each face has a
 * single TTF_Font whose size, style and outline stay as last set, so measuring and drawing must
 * follow the use call they depend on.
 */
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <deque>
#include <fstream>
#include <iterator>

#include "engine/core/LateFiles.h"

namespace eng {

namespace {

// One font file of the chain, opened into memory once.
struct Face {
  std::string path;
  std::vector<char> bytes;
  TTF_Font* font = nullptr;
  // Set when reading or opening fails; the face is then not tried again until shutdown drops the
  // chain.
  bool failed = false;
  // The settings last applied to the font, so that use can skip setter calls that would change
  // nothing.
  int size = 0, style = -1, outline = -1;
};

struct FontState {
  // Empty until setDefaultFile names a file; defaultFile then searches its own list. Survives
  // shutdown.
  std::string configured;
  // The default file (or its stand-in while it is late), then the fallbacks in order.
  std::deque<Face> faces;  // a face's font reads its bytes in place: they never move
  bool built = false;
  // TTF_Init or the first face failed. Stops further attempts and repeated log lines until
  // shutdown clears it.
  bool failed = false;
  uint64_t generation = 1;
  // The LateFiles generation last acted on by Fonts::generation.
  uint64_t lateSeen = 0;
};

FontState& state() {
  static FontState s;
  return s;
}

bool fileReadable(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return f.good();
}

// The font goes before its bytes, because it reads from them for as long as it is open.
void closeFace(Face& f) {
  if (f.font) TTF_CloseFont(f.font);
  f.font = nullptr;
  f.bytes.clear();
}

// Opens a face whose file is here; a late one waits (no error) until it arrives.
bool openFace(Face& f) {
  if (f.font) return true;
  // A pending file returns false without setting failed, so a later openFonts call tries it again.
  if (f.failed || LateFiles::pending(f.path)) return false;
  std::ifstream in(f.path, std::ios::binary);
  if (f.path.empty() || !in) {
    spdlog::error("font file {} could not be read; texts will not be drawn", f.path);
    f.failed = true;
    return false;
  }
  f.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  // SDL does not copy this memory, so bytes must stay unchanged while the font is open. The 1
  // passed below hands the stream to SDL_ttf, which closes it with the font.
  SDL_RWops* rw = SDL_RWFromConstMem(f.bytes.data(), int(f.bytes.size()));
  f.font = rw ? TTF_OpenFontRW(rw, 1, 32) : nullptr;
  if (!f.font) {
    spdlog::error("font file {} could not be opened: {}", f.path, TTF_GetError());
    f.bytes.clear();
    f.failed = true;
    return false;
  }
  // These must match the state of a freshly opened font, or use would skip a setter that is
  // needed.
  f.size = 32;
  f.style = TTF_STYLE_NORMAL;
  f.outline = 0;
  ++state().generation;
  return true;
}

// Makes the chain and opens what can be opened now; false when the first face cannot be.
bool openFonts(FontState& s) {
  if (s.failed) return false;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    spdlog::error("text drawing unavailable: {}", TTF_GetError());
    s.failed = true;
    return false;
  }
  if (!s.built) {
    s.built = true;
    std::string path = Fonts::defaultFile();
    const LateFiles::Entry* late = LateFiles::find(path);
    if (late && LateFiles::pending(path) && !late->standIn.empty()) {
      // Its stand-in draws until the whole file is here, which then fills in what it lacks.
      s.faces.emplace_back().path = late->standIn;
      s.faces.emplace_back().path = path;
    } else {
      s.faces.emplace_back().path = path;
    }
  }
  bool first = openFace(s.faces.front());
  // A first face that failed ends text drawing as a whole; one that is only late leaves the state
  // open for another try. A failing fallback does not affect the result.
  if (!first && s.faces.front().failed) {
    s.failed = true;
    return false;
  }
  for (size_t i = 1; i < s.faces.size(); ++i) openFace(s.faces[i]);
  return first;
}

// --- UTF-8 helpers
size_t codepointAt(const std::string& s, size_t i, uint32_t& cp) {
  auto c = static_cast<unsigned char>(s[i]);
  // The top bits of the lead byte give the length: 110 means 2 bytes, 1110 means 3, 11110 means 4.
  // Any other byte, and a sequence cut off by the end of the string, counts as one character, so
  // callers always move forward.
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  if (n == 1) {
    cp = c;
    return 1;
  }
  // Keeps the payload bits of the lead byte. For E4 B8 AD, n is 3 and the mask 0x0f, leaving 4;
  // the next two bytes add six bits each, giving 0x138 and then 0x4E2D.
  cp = c & (0x7f >> n);
  for (size_t k = 1; k < n; ++k) {
    auto cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 2) {
      cp = c;
      return 1;
    }
    cp = (cp << 6) | (cc & 0x3f);
  }
  return n;
}

// Characters that tokenize turns into words of their own, which is what lets a line break between
// them.
bool isCjk(uint32_t cp) {
  return (cp >= 0x2E80 && cp <= 0x9FFF) || (cp >= 0xAC00 && cp <= 0xD7AF) || (cp >= 0xF900 && cp <= 0xFAFF) ||
         (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFFEF) || (cp >= 0x20000 && cp <= 0x2FFFF);
}

// Punctuation that must not start a line.
bool noBreakBefore(uint32_t cp) {
  switch (cp) {
    case 0x3001: case 0x3002: case 0xFF0C: case 0xFF0E: case 0xFF01: case 0xFF1F: case 0xFF1B: case 0xFF1A:
    case 0xFF09: case 0x300B: case 0x300D: case 0x300F: case 0x3011: case 0x201D: case 0x2019: case 0x2026:
    case 0xFF5E: case 0x3009:
    case ',': case '.': case '!': case '?': case ';': case ':': case ')':
      return true;
    default:
      return false;
  }
}

enum class TokKind { Word, Space, Newline };
struct Token {
  TokKind kind;
  std::string text;
};

// Splits text into the units breakLines places. "ab, cd" gives the word "ab,", a space and the
// word "cd"; two CJK characters give two words.
std::vector<Token> tokenize(const std::string& text) {
  std::vector<Token> out;
  bool wordOpen = false;  // the last token is a Latin word still growing
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    size_t n = codepointAt(text, i, cp);
    std::string ch = text.substr(i, n);
    i += n;
    // Dropped, so "\r\n" makes one line break.
    if (cp == '\r') continue;
    if (cp == '\n') {
      out.push_back({TokKind::Newline, ""});
      wordOpen = false;
    } else if (cp == ' ' || cp == '\t' || cp == 0x3000) {
      out.push_back({TokKind::Space, cp == '\t' ? " " : ch});
      wordOpen = false;
    } else if (noBreakBefore(cp) && !out.empty() && out.back().kind == TokKind::Word) {
      // wordOpen is left as it was: "a,b" stays one word, while a Latin letter after CJK
      // punctuation starts a new one.
      out.back().text += ch;
    } else if (isCjk(cp)) {
      out.push_back({TokKind::Word, ch});
      wordOpen = false;
    } else if (wordOpen) {
      out.back().text += ch;
    } else {
      out.push_back({TokKind::Word, ch});
      wordOpen = true;
    }
  }
  return out;
}

// Width at the font's current size, style and outline; 0 if SDL_ttf cannot measure the string.
int measure(TTF_Font* f, const std::string& s) {
  if (s.empty()) return 0;
  int w = 0, h = 0;
  TTF_SizeUTF8(f, s.c_str(), &w, &h);
  return w;
}

std::string rtrim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace

void Fonts::setDefaultFile(std::string path) {
  auto& s = state();
  if (s.configured == path) return;
  // Drops the whole chain, so fallbacks added earlier have to be added again.
  shutdown();
  s.configured = std::move(path);
}

std::string Fonts::defaultFile() {
  auto& s = state();
  if (!s.configured.empty()) return s.configured;
  for (const char* p : {"assets/fonts/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
    if (fileReadable(p)) return p;
  // Returned even though it is not readable now, so that openFonts can look it up as a late file
  // or log it by name.
  return "assets/fonts/wqy-microhei.ttc";
}

void Fonts::addFallbackFile(std::string path) {
  auto& s = state();
  // Builds the chain first, so the default file takes the front place and the new file lands
  // behind it.
  openFonts(s);
  for (const Face& f : s.faces)
    if (f.path == path) return;
  s.faces.emplace_back().path = std::move(path);
  openFace(s.faces.back());
  ++s.generation;
}

// Returns 0 both when the first face has every glyph and when no open fallback can supply the
// missing ones.
int Fonts::faceFor(const std::string& text) {
  auto& s = state();
  if (!openFonts(s) || s.faces.size() < 2) return 0;
  std::vector<uint32_t> lacking;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    i += codepointAt(text, i, cp);
    // Blanks and control characters need no glyph, so they do not push a text to a fallback.
    if (cp <= ' ' || cp == 0x3000 || cp == 0x7f) continue;
    if (!TTF_GlyphIsProvided32(s.faces.front().font, cp)) lacking.push_back(cp);
  }
  if (lacking.empty()) return 0;
  for (size_t i = 1; i < s.faces.size(); ++i) {
    Face& f = s.faces[i];
    if (!f.font) {
      // Still to come: wanted now, and this text is drawn again when it is here.
      if (!f.failed) LateFiles::request(f.path);
      continue;
    }
    bool all = true;
    for (uint32_t cp : lacking)
      if (!TTF_GlyphIsProvided32(f.font, cp)) {
        all = false;
        break;
      }
    if (all) return int(i);
  }
  return 0;
}

void Fonts::wantAllGlyphs() {
  auto& s = state();
  if (!openFonts(s)) return;
  for (const Face& f : s.faces)
    if (!f.font && !f.failed) LateFiles::request(f.path);
}

// Cheap enough to poll: it does not build the chain itself, and retries the faces only after
// LateFiles has moved.
uint64_t Fonts::generation() {
  auto& s = state();
  // A late face that has arrived is opened here, so callers see the new generation.
  if (s.built && s.lateSeen != LateFiles::generation()) {
    s.lateSeen = LateFiles::generation();
    openFonts(s);
  }
  return s.generation;
}

TTF_Font* Fonts::use(int pixelSize, bool bold, int outlinePx, int face) {
  auto& s = state();
  if (!openFonts(s)) return nullptr;
  // Face 0 is a valid substitute, since openFonts returned true only with the first face open.
  if (face < 0 || size_t(face) >= s.faces.size() || !s.faces[size_t(face)].font) face = 0;
  Face& f = s.faces[size_t(face)];
  pixelSize = std::clamp(pixelSize, 1, 1000);
  if (pixelSize != f.size) {
    TTF_SetFontSize(f.font, pixelSize);
    f.size = pixelSize;
  }
  int style = bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
  if (style != f.style) {
    TTF_SetFontStyle(f.font, style);
    f.style = style;
  }
  outlinePx = std::max(0, outlinePx);
  if (outlinePx != f.outline) {
    TTF_SetFontOutline(f.font, outlinePx);
    f.outline = outlinePx;
  }
  return f.font;
}

void Fonts::shutdown() {
  auto& s = state();
  for (Face& f : s.faces) closeFace(f);
  s.faces.clear();
  s.built = false;
  s.failed = false;
  ++s.generation;
}

TextLines breakLines(TTF_Font* font, const std::string& text, int maxW, float lineSpacing) {
  TextLines out;
  if (!font) return out;
  // Rounded to whole pixels and at least 1: a line skip of 20 with spacing 1.25 gives 25.
  out.lineHeight = std::max(1, int(std::lround(TTF_FontLineSkip(font) * lineSpacing)));
  std::string line;
  auto push = [&](std::string l) {
    // Trailing spaces go before measuring, so they do not widen the line or the whole block.
    l = rtrim(std::move(l));
    int w = measure(font, l);
    out.width = std::max(out.width, w);
    out.widths.push_back(w);
    out.lines.push_back(std::move(l));
  };
  for (const Token& t : tokenize(text)) {
    if (t.kind == TokKind::Newline) {
      push(std::move(line));
      // A moved-from string has unspecified contents; clearing it makes the next line start empty.
      line.clear();
      continue;
    }
    if (maxW <= 0) {
      line += t.text;
      continue;
    }
    if (t.kind == TokKind::Space) {
      if (!line.empty()) line += t.text;  // no leading blanks on a wrapped line
      continue;
    }
    // With maxW 60, if "aa bb" measures 48 and "aa bb cc" 74, "cc" does not fit: "aa bb" is pushed
    // and "cc" starts the next line.
    if (measure(font, rtrim(line + t.text)) <= maxW) {
      line += t.text;
      continue;
    }
    if (!rtrim(line).empty()) {
      push(std::move(line));
      line.clear();
    }
    if (measure(font, t.text) <= maxW) {
      line = t.text;
      continue;
    }
    // A word longer than a line: split it between characters.
    for (size_t i = 0; i < t.text.size();) {
      uint32_t cp;
      size_t n = codepointAt(t.text, i, cp);
      std::string ch = t.text.substr(i, n);
      i += n;
      // The check for an empty line lets a character wider than maxW stand alone instead of
      // pushing an empty line before it.
      if (!line.empty() && measure(font, line + ch) > maxW) {
        push(std::move(line));
        line.clear();
      }
      // The last piece stays in line, so the following tokens continue after it.
      line += ch;
    }
  }
  // Runs even when line is empty: "" gives one line, and "a\n" gives two.
  push(std::move(line));
  // A trailing empty line from a final "\n" still counts: the text asked for it.
  out.height = out.lineHeight * int(out.lines.size());
  return out;
}

}  // namespace eng
