/*
 * Keeps one shared font open and breaks text into lines measured with it. Fonts::use opens the
 * font on first need and switches it to the requested size, style and outline, remembering the
 * last values set. breakLines cuts the text into tokens and packs them greedily into lines,
 * measuring with whatever settings the font has at that moment. Call use() with the wanted
 * settings before breakLines, because a later use() changes the same font object.
 */
#include "engine/ui/Font.h"

#include <SDL.h>
#include <SDL_ttf.h>
#include <spdlog/spdlog.h>

#include <cmath>
#include <fstream>
#include <iterator>

namespace eng {

namespace {

// size, style and outline mirror what was last set on the font, so use() can skip setters that
// would change nothing. bytes must stay alive and unmoved while the font is open, as SDL reads
// from it without copying.
struct FontState {
  std::string configured;
  std::vector<char> bytes;
  TTF_Font* font = nullptr;
  bool failed = false;
  int size = 0, style = -1, outline = -1;
};

FontState& state() {
  static FontState s;
  return s;
}

bool fileReadable(const std::string& p) {
  std::ifstream f(p, std::ios::binary);
  return f.good();
}

// A failure is remembered, so later calls return at once without logging again until shutdown()
// clears the flag.
bool openFont(FontState& s) {
  if (s.font) return true;
  if (s.failed) return false;
  if (!TTF_WasInit() && TTF_Init() != 0) {
    spdlog::error("text drawing unavailable: {}", TTF_GetError());
    s.failed = true;
    return false;
  }
  std::string path = Fonts::defaultFile();
  std::ifstream in(path, std::ios::binary);
  if (path.empty() || !in) {
    spdlog::error("font file {} could not be read; texts will not be drawn", path);
    s.failed = true;
    return false;
  }
  s.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  SDL_RWops* rw = SDL_RWFromConstMem(s.bytes.data(), int(s.bytes.size()));
  // The 1 hands rw to SDL_ttf, which closes it, also when opening fails.
  s.font = rw ? TTF_OpenFontRW(rw, 1, 32) : nullptr;
  if (!s.font) {
    spdlog::error("font file {} could not be opened: {}", path, TTF_GetError());
    s.bytes.clear();
    s.failed = true;
    return false;
  }
  s.size = 32;
  s.style = TTF_STYLE_NORMAL;
  s.outline = 0;
  return true;
}

// --- UTF-8 helpers
size_t codepointAt(const std::string& s, size_t i, uint32_t& cp) {
  // Malformed or truncated sequences are taken as a single byte, so the caller's index moves on by
  // at least one.
  auto c = static_cast<unsigned char>(s[i]);
  size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
  if (i + n > s.size()) n = 1;
  if (n == 1) {
    cp = c;
    return 1;
  }
  // Keeps the payload bits of the lead byte. For E4 B8 AD, n is 3 and the mask 0x0f leaves 4;
  // adding six bits twice gives 0x138, then 0x4E2D.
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

// A token is the smallest piece breakLines moves as a whole. Closing punctuation joins the word
// before it without changing wordOpen: "a,b" stays one token, while after a CJK character the
// comma sticks to it and "b" starts a new one.
std::vector<Token> tokenize(const std::string& text) {
  std::vector<Token> out;
  bool wordOpen = false;  // the last token is a Latin word still growing
  for (size_t i = 0; i < text.size();) {
    uint32_t cp;
    size_t n = codepointAt(text, i, cp);
    std::string ch = text.substr(i, n);
    i += n;
    // Dropped so that "\r\n" yields one line break.
    if (cp == '\r') continue;
    if (cp == '\n') {
      out.push_back({TokKind::Newline, ""});
      wordOpen = false;
    } else if (cp == ' ' || cp == '\t' || cp == 0x3000) {
      out.push_back({TokKind::Space, cp == '\t' ? " " : ch});
      wordOpen = false;
    } else if (noBreakBefore(cp) && !out.empty() && out.back().kind == TokKind::Word) {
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

// Closing the old font invalidates pointers handed out by use() and clears a remembered failure,
// so the new path gets its own attempt. Setting the same path again does neither.
void Fonts::setDefaultFile(std::string path) {
  auto& s = state();
  if (s.configured == path) return;
  shutdown();
  s.configured = std::move(path);
}

std::string Fonts::defaultFile() {
  auto& s = state();
  if (!s.configured.empty()) return s.configured;
  for (const char* p : {"assets/fonts/wqy-microhei.ttc", "/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"})
    if (fileReadable(p)) return p;
  return "assets/fonts/wqy-microhei.ttc";
}

// The pointer is shared and stays owned by this class; its settings last until the next call that
// changes them.
TTF_Font* Fonts::use(int pixelSize, bool bold, int outlinePx) {
  auto& s = state();
  if (!openFont(s)) return nullptr;
  pixelSize = std::clamp(pixelSize, 1, 1000);
  if (pixelSize != s.size) {
    TTF_SetFontSize(s.font, pixelSize);
    s.size = pixelSize;
  }
  int style = bold ? TTF_STYLE_BOLD : TTF_STYLE_NORMAL;
  if (style != s.style) {
    TTF_SetFontStyle(s.font, style);
    s.style = style;
  }
  outlinePx = std::max(0, outlinePx);
  if (outlinePx != s.outline) {
    TTF_SetFontOutline(s.font, outlinePx);
    s.outline = outlinePx;
  }
  return s.font;
}

// The font goes before the bytes it reads from. The remembered size and style may go stale here,
// since openFont sets them afresh.
void Fonts::shutdown() {
  auto& s = state();
  if (s.font) TTF_CloseFont(s.font);
  s.font = nullptr;
  s.bytes.clear();
  s.failed = false;
}

TextLines breakLines(TTF_Font* font, const std::string& text, int maxW, float lineSpacing) {
  TextLines out;
  if (!font) return out;
  // A line skip of 38 with spacing 1.2 gives 45.6, rounded to 46; the floor of 1 keeps lines from
  // collapsing.
  out.lineHeight = std::max(1, int(std::lround(TTF_FontLineSkip(font) * lineSpacing)));
  std::string line;
  auto push = [&](std::string l) {
    l = rtrim(std::move(l));
    int w = measure(font, l);
    out.width = std::max(out.width, w);
    out.widths.push_back(w);
    out.lines.push_back(std::move(l));
  };
  for (const Token& t : tokenize(text)) {
    if (t.kind == TokKind::Newline) {
      push(std::move(line));
      // A moved-from string has unspecified contents, so it is cleared before reuse.
      line.clear();
      continue;
    }
    if (maxW <= 0) {
      line += t.text;
      continue;
    }
    if (t.kind == TokKind::Space) {
      // Added without a width check, because push trims blanks that end up at the end of a line.
      if (!line.empty()) line += t.text;  // no leading blanks on a wrapped line
      continue;
    }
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
      // An empty line takes its character even if that is wider than maxW, so the split makes
      // progress. The last piece stays in line, and following tokens may join it.
      if (!line.empty() && measure(font, line + ch) > maxW) {
        push(std::move(line));
        line.clear();
      }
      line += ch;
    }
  }
  // Runs for empty text too, which therefore yields one empty line of full height.
  push(std::move(line));
  // A trailing empty line from a final "\n" still counts: the text asked for it.
  out.height = out.lineHeight * int(out.lines.size());
  return out;
}

}  // namespace eng
