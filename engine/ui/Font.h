#pragma once
#include <string>
#include <vector>

typedef struct _TTF_Font TTF_Font;

namespace eng {

// The game's one font (Latin and CJK in one face), loaded into memory once and set to the
// size and style each piece of text asks for.
class Fonts {
 public:
  // Font file to use; by default "assets/fonts/wqy-microhei.ttc" under the working
  // directory, then the system copy of the same font.
  static void setDefaultFile(std::string path);
  static std::string defaultFile();
  // The font at a pixel size, bold or not, with an outline width in pixels (0: none).
  // Null (logged once) when no font file can be read.
  static TTF_Font* use(int pixelSize, bool bold = false, int outlinePx = 0);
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
