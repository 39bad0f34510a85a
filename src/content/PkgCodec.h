#pragma once
// The content package container: an LZMA-alone stream whose body is
//   int32 pkgver, int32 N, N × (int32 nameLen, int32 dataLen), then name+data back to back.
// All integers little-endian. This file has no game dependencies so that pkgtool can share it.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace pkgfmt {

// Length of the LZMA-alone header: properties (5) and uncompressed size (8).
inline constexpr size_t kHeaderSize = 13;
// Refuse bodies larger than this whatever the header claims (a corrupt or hostile size).
inline constexpr uint64_t kMaxBodySize = 1ull << 30;
// What liblzma may allocate for one stream: the dictionary the header declares plus the
// decoder's own state. A header declaring 4 GiB is refused instead of allocated.
inline constexpr uint64_t kDefaultMemLimit = 256ull << 20;

// Limits of one decompression: the game takes them from its content settings.
struct Limits {
  uint64_t maxBody = kMaxBodySize;
  uint64_t memLimit = kDefaultMemLimit;
};

struct Entry {
  std::string name;
  std::string data;
};

// An entry sliced out of a decoded body; views into that body's buffer.
struct EntryView {
  std::string_view name;
  std::string_view data;
};

struct BodyView {
  int32_t version = 0;
  std::vector<EntryView> entries;
};

// A name is safe when it stays inside the folder it is unpacked to: not empty, not absolute,
// no drive letter, no ".." segment, no NUL byte. Both "/" and "\" count as separators.
bool isSafeEntryName(std::string_view name);

// Body <-> bytes.
std::string encodeBody(int32_t version, const std::vector<Entry>& entries);
// Slices the body in one pass. False with `error` set when the table or a length runs past the
// end, a count or length is negative, or a name is unsafe. Trailing bytes after the last entry
// are tolerated.
bool parseBody(std::string_view body, BodyView& out, std::string& error);

// LZMA-alone container. compress writes the real uncompressed size and no end marker, as the
// LZMA SDK's own encoder does. decompress reads any LZMA-alone file (known or unknown size)
// within `limits`: a larger declared or actual body, or a dictionary past the memory limit, is
// an error, found before that much is allocated.
bool compress(std::string_view body, std::string& out, std::string& error, uint32_t preset = 9);
bool decompress(std::string_view file, std::string& out, std::string& error, const Limits& limits = {});

// What a package decoded a window at a time is told, in body order. A reader that keeps
// bytes past the call (hands them to another thread) keeps a copy of `hold`; every window is
// reused once its last hold is gone, so a reader must drop them as it finishes with them: the
// decoder waits for a window while all are held.
class BodyReader {
 public:
  virtual ~BodyReader() = default;
  // The table is read: the body's version and how many entries follow.
  virtual void head(int32_t version, size_t count) = 0;
  // Entry `index` begins: its name (checked safe) and the length of its data.
  virtual void entry(size_t index, std::string_view name, uint64_t size) = 0;
  // The next bytes of entry `index`, from `offset` on (never empty).
  virtual void data(size_t index, uint64_t offset, std::string_view bytes,
                    const std::shared_ptr<const void>& hold) = 0;
  // A decoded stretch (at most a window) was told; the decoder goes on decoding. A reader that
  // hands work to other threads may hand on what it gathered now, rather than piece by piece.
  virtual void stretchDone() {}
};

// Windows the body passes through: at most `count` of `size` bytes each are alive at once.
struct Window {
  size_t size = 128u << 10;
  size_t count = 64;
};

// Decodes `file` through a bounded window instead of one body buffer, telling `reader` about
// each entry as its bytes arrive. The checks are those of decompress and parseBody, with the
// same messages; on false the reader has been told only part of the body (or a part that
// fails later) and must drop what it made of it.
bool decodeStream(std::string_view file, BodyReader& reader, std::string& error, const Limits& limits = {},
                  const Window& window = {});

// Both steps: file bytes -> body buffer (kept in `storage`) -> entries viewing into it.
bool decodeFile(std::string_view file, std::string& storage, BodyView& out, std::string& error,
                const Limits& limits = {});

}  // namespace pkgfmt
