#pragma once
#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace eng {

// The game's font (Latin and CJK in one face), loaded into memory once and set to the size and
// style each piece of text asks for. Behind it may stand fallback faces for glyphs it lacks: a
// text is drawn with the first face that has all of its glyphs. While the default file is a late
// one (LateFiles) its stand-in draws, and the whole file joins as a fallback when it arrives.
class Fonts {
 public:
  // Font file to use; by default "assets/fonts/wqy-microhei.ttc" under the working
  // directory, then the system copy of the same font.
  static void setDefaultFile(std::string path);
  static std::string defaultFile();
  // The font (face 0, or another of faceFor) at a pixel size, bold or not, with an outline
  // width in pixels (0: none). Null (logged once) when no font file can be read.
  static TTF_Font* use(int pixelSize, bool bold = false, int outlinePx = 0, int face = 0);
  // Adds a face behind the others; a late file is opened when it arrives.
  static void addFallbackFile(std::string path);
  // The face to draw a text with: the first that has all of its glyphs, else the first one.
  // A face still to come that the text needs is asked for at once.
  static int faceFor(const std::string& text);
  // Someone is about to type: every face still to come is asked for now.
  static void wantAllGlyphs();
  // Moves whenever a face opens or the chain is closed: a text drawn before picks its face again.
  static uint64_t generation();
  // Closes the font (before TTF_Quit, or to pick up a new default file).
  static void shutdown();
};

// Lines of a text broken to fit a width, in pixels of the font in use.
struct TextLines {
  std::vector<std::string> lines;
  std::vector<int> widths;
  int lineHeight = 0;
  int width = 0;   // widest line
  int height = 0;  // lines × line height
};

// Breaks UTF-8 text at spaces, at explicit "\n", and between any two CJK characters
// (closing punctuation stays with the character before it). maxWidthPx <= 0: no wrapping.
// A word wider than the line is split between characters.
TextLines breakLines(TTF_Font* font, const std::string& text, int maxWidthPx, float lineSpacing = 1.f);

}  // namespace eng
