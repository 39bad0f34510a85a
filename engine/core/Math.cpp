/*
 * Parses hex colour text into channels from 0 to 1.
 */
#include "engine/core/Math.h"

#include <cstdlib>
#include <cstring>

namespace eng {

Color Color::fromHex(const char* text) {
  if (!text) return white();
  if (*text == '#') ++text;
  size_t n = std::strlen(text);
  if (n != 6 && n != 8) return white();
  char* end = nullptr;
  unsigned long v = std::strtoul(text, &end, 16);
  if (*end != 0) return white();
  // Six digits get an opaque alpha: ff8000 becomes ff8000ff, so both lengths unpack alike.
  if (n == 6) v = (v << 8) | 0xff;
  return {((v >> 24) & 0xff) / 255.f, ((v >> 16) & 0xff) / 255.f, ((v >> 8) & 0xff) / 255.f, (v & 0xff) / 255.f};
}

}  // namespace eng
