#include "content/PkgCodec.h"

#include <lzma.h>

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace pkgfmt {
namespace {

// Shifting makes the byte order independent of the host: 0x01020304 is appended as 04 03 02 01.
void putLe32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t le32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t le64(const unsigned char* p) { return uint64_t(le32(p)) | uint64_t(le32(p + 4)) << 32; }

const char* lzmaMessage(lzma_ret r) {
  switch (r) {
    case LZMA_MEM_ERROR: return "out of memory";
    case LZMA_MEMLIMIT_ERROR: return "memory limit reached";
    case LZMA_FORMAT_ERROR: return "not an LZMA-alone stream";
    case LZMA_OPTIONS_ERROR: return "unsupported LZMA options";
    case LZMA_DATA_ERROR: return "corrupt LZMA stream";
    case LZMA_BUF_ERROR: return "truncated LZMA stream";
    default: return "LZMA error";
  }
}

// What a package file's header says of its body, with the decoder started on it (false `ok`
// with `error` set, and nothing to end, when the header is short or claims too much).
struct BodyHeader {
  bool ok = false;
  uint64_t maxBody = 0;
  uint64_t declared = 0;
  bool known = false;  // whether the header gives the body's size
};

BodyHeader openBody(std::string_view file, const Limits& limits, lzma_stream& strm, std::string& error) {
  BodyHeader h;
  if (file.size() < kHeaderSize) {
    error = "package file of " + std::to_string(file.size()) + " bytes is shorter than its 13-byte header";
    return h;
  }
  h.maxBody = std::min(limits.maxBody, kMaxBodySize);
  h.declared = le64(reinterpret_cast<const unsigned char*>(file.data()) + 5);
  h.known = h.declared != UINT64_MAX;
  if (h.known && h.declared > h.maxBody) {
    error = "package declares a body of " + std::to_string(h.declared) + " bytes, more than the limit of " +
            std::to_string(h.maxBody);
    return h;
  }
  const lzma_ret r = lzma_alone_decoder(&strm, std::max<uint64_t>(limits.memLimit, 1));
  if (r != LZMA_OK) {
    error = lzmaMessage(r);
    return h;
  }
  h.ok = true;
  return h;
}

}  // namespace

bool isSafeEntryName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // "C:..."
  size_t start = 0;
  // Whole segments are compared, so "a/../b" is refused while "a..b" passes. The last segment ends
  // at name.size(), which moves start one past it and ends the loop.
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

// Writes the full length table before any content, so a reader can check the table first. One
// entry named "a" with data "xyz" takes 8 + 8 + 1 + 3 = 20 bytes.
std::string encodeBody(int32_t version, const std::vector<Entry>& entries) {
  size_t total = 8 + 8 * entries.size();
  for (const auto& e : entries) total += e.name.size() + e.data.size();
  std::string out;
  out.reserve(total);
  putLe32(out, static_cast<uint32_t>(version));
  putLe32(out, static_cast<uint32_t>(entries.size()));
  for (const auto& e : entries) {
    putLe32(out, static_cast<uint32_t>(e.name.size()));
    putLe32(out, static_cast<uint32_t>(e.data.size()));
  }
  for (const auto& e : entries) {
    out += e.name;
    out += e.data;
  }
  return out;
}

bool parseBody(std::string_view body, BodyView& result, std::string& error) {
  // Emptied first, so a failed parse leaves no entries from an earlier body behind.
  result = {};
  BodyView out;  // published into `result` only when the whole body checks out
  const auto* p = reinterpret_cast<const unsigned char*>(body.data());
  if (body.size() < 8) {
    error = "package body shorter than its 8-byte head";
    return false;
  }
  out.version = static_cast<int32_t>(le32(p));
  // Read as signed, so a stored 0xFFFFFFFF becomes -1 and is refused below.
  const auto count = static_cast<int32_t>(le32(p + 4));
  if (count < 0) {
    error = "negative entry count " + std::to_string(count);
    return false;
  }
  // The table alone must fit; checked in 64 bits so a large count cannot wrap.
  const uint64_t tableEnd = 8 + 8 * uint64_t(count);
  if (tableEnd > body.size()) {
    error = "entry table of " + std::to_string(count) + " entries runs past the end of the body";
    return false;
  }
  // The table check above caps count at an eighth of the body size, which also bounds this
  // allocation.
  out.entries.reserve(static_cast<size_t>(count));
  uint64_t cursor = tableEnd;
  for (int32_t i = 0; i < count; ++i) {
    const auto nameLen = static_cast<int32_t>(le32(p + 8 + 8 * size_t(i)));
    const auto dataLen = static_cast<int32_t>(le32(p + 12 + 8 * size_t(i)));
    if (nameLen < 0 || dataLen < 0) {
      error = "entry " + std::to_string(i) + " has a negative length";
      return false;
    }
    // cursor never exceeds the body size and each length is below 2^31, so the 64-bit sum cannot
    // wrap. In a 20-byte body with one entry, cursor starts at 16: lengths 1 and 3 reach exactly
    // 20 and pass, 1 and 4 reach 21 and fail.
    if (cursor + uint64_t(nameLen) + uint64_t(dataLen) > body.size()) {
      error = "entry " + std::to_string(i) + " runs past the end of the body";
      return false;
    }
    EntryView e{body.substr(size_t(cursor), size_t(nameLen)),
                body.substr(size_t(cursor) + size_t(nameLen), size_t(dataLen))};
    if (!isSafeEntryName(e.name)) {
      error = "entry " + std::to_string(i) + " has an unsafe name \"" + std::string(e.name) + "\"";
      return false;
    }
    out.entries.push_back(e);
    cursor += uint64_t(nameLen) + uint64_t(dataLen);
  }
  result = std::move(out);
  return true;
}

bool compress(std::string_view body, std::string& out, std::string& error, uint32_t preset) {
  lzma_options_lzma opt;
  if (lzma_lzma_preset(&opt, preset)) {
    error = "bad compression preset";
    return false;
  }
  // A dictionary larger than the body gains nothing, and the reader must allocate all of it
  // (64 MiB at preset 9): keep it to the body's size, rounded up to a power of two.
  uint32_t dict = 4096;
  while (dict < body.size() && dict < opt.dict_size) dict <<= 1;
  // A 5000-byte body gets a dictionary of 8192 bytes; the preset's own size stays the upper bound.
  opt.dict_size = std::min(opt.dict_size, dict);
  // LZMA1EXT without the end-marker flag: the size lives in the header, as readers expect.
  opt.ext_flags = 0;
  opt.ext_size_low = UINT32_MAX;
  opt.ext_size_high = UINT32_MAX;
  lzma_filter filters[2] = {{LZMA_FILTER_LZMA1EXT, &opt}, {LZMA_VLI_UNKNOWN, nullptr}};

  lzma_stream strm = LZMA_STREAM_INIT;
  lzma_ret r = lzma_raw_encoder(&strm, filters);
  if (r != LZMA_OK) {
    error = lzmaMessage(r);
    return false;
  }
  out.clear();
  // The raw encoder emits no header, so the 13 bytes are written by hand: this properties byte,
  // the dictionary size, then the body size as two words, low word first. With lc 3, lp 0 and pb 2
  // the byte is (2 * 5 + 0) * 9 + 3 = 93.
  out.push_back(static_cast<char>((opt.pb * 5 + opt.lp) * 9 + opt.lc));
  putLe32(out, opt.dict_size);
  putLe32(out, static_cast<uint32_t>(body.size()));
  putLe32(out, static_cast<uint32_t>(uint64_t(body.size()) >> 32));

  const size_t headerLen = out.size();
  // Only a first estimate; the loop doubles the buffer whenever the encoder fills it.
  out.resize(headerLen + body.size() + body.size() / 16 + 4096);
  strm.next_in = reinterpret_cast<const uint8_t*>(body.data());
  strm.avail_in = body.size();
  size_t written = headerLen;
  for (;;) {
    // Recomputed on each turn because the resize below may move the buffer.
    strm.next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
    strm.avail_out = out.size() - written;
    r = lzma_code(&strm, LZMA_FINISH);
    written = out.size() - strm.avail_out;
    if (r == LZMA_STREAM_END) break;
    if (r != LZMA_OK) {
      lzma_end(&strm);
      error = lzmaMessage(r);
      return false;
    }
    if (strm.avail_out == 0) out.resize(out.size() * 2);
  }
  lzma_end(&strm);
  // Cuts off the unused tail, which would otherwise become part of the file.
  out.resize(written);
  return true;
}

bool decompress(std::string_view file, std::string& out, std::string& error, const Limits& limits) {
  out.clear();
  lzma_stream strm = LZMA_STREAM_INIT;
  const BodyHeader head = openBody(file, limits, strm, error);
  if (!head.ok) return false;
  const uint64_t maxBody = head.maxBody, declared = head.declared;
  const bool known = head.known;
  // One buffer, grown as the stream produces: a declared size is believed only as far as the
  // input could plausibly inflate, so a short file cannot make us allocate its claim up front.
  // One spare byte lets the decoder read a trailing end marker without running out of room.
  const uint64_t firstGuess = std::max<uint64_t>(uint64_t(file.size()) * 8, 1u << 16);
  out.resize(size_t(known ? std::min(declared + 1, firstGuess) : std::min(firstGuess, maxBody)));
  strm.next_in = reinterpret_cast<const uint8_t*>(file.data());
  strm.avail_in = file.size();
  size_t written = 0;
  for (;;) {
    if (written == out.size()) {
      const uint64_t cap = known ? declared + 1 : maxBody;
      if (out.size() >= cap) {
        lzma_end(&strm);
        out.clear();
        error = known ? "package body is longer than its header says" : "package body exceeds the size limit";
        return false;
      }
      out.resize(size_t(std::min<uint64_t>(std::max<uint64_t>(uint64_t(out.size()) * 2, 4096), cap)));
    }
    strm.next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
    strm.avail_out = out.size() - written;
    const lzma_ret r = lzma_code(&strm, LZMA_FINISH);
    written = out.size() - strm.avail_out;
    if (r == LZMA_STREAM_END) break;
    if (r == LZMA_OK && strm.avail_out == 0) continue;
    lzma_end(&strm);
    out.clear();
    // With input exhausted and room left, liblzma reports a buffer error: the stream was cut.
    error = lzmaMessage(r);
    return false;
  }
  lzma_end(&strm);
  out.resize(written);
  return true;
}

namespace {

// The windows of one decode. A window given out returns here when its last hold goes, which
// may be on a reader's thread after the decode returned: the holds keep the pool alive.
class WindowPool : public std::enable_shared_from_this<WindowPool> {
 public:
  WindowPool(size_t size, size_t count) : size_(std::max<size_t>(size, 1)), count_(std::max<size_t>(count, 1)) {}
  size_t size() const { return size_; }

  // A window to decode into, waiting while every window is held. Made only when needed, so a
  // small package takes one, and never zero-filled.
  std::shared_ptr<char> take() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return !free_.empty() || made_ < count_; });
    char* w;
    if (!free_.empty()) {
      w = free_.back().release();
      free_.pop_back();
    } else {
      w = new char[size_];
      ++made_;
    }
    return std::shared_ptr<char>(w, [pool = shared_from_this()](char* back) { pool->give(back); });
  }

 private:
  void give(char* w) {
    {
      std::lock_guard lock(m_);
      free_.emplace_back(w);
    }
    cv_.notify_one();
  }

  const size_t size_, count_;
  std::mutex m_;
  std::condition_variable cv_;
  std::vector<std::unique_ptr<char[]>> free_;
  size_t made_ = 0;
};

// Walks the body as it is decoded, one decoded stretch at a time.
class BodyWalk {
 public:
  BodyWalk(BodyReader& reader, uint64_t declared, bool known)
      : reader_(reader), declared_(declared), known_(known) {}

  // The next decoded bytes of the body, in a window that `hold` keeps.
  bool feed(const char* p, size_t n, const std::shared_ptr<const void>& hold, std::string& error) {
    while (n > 0) {
      switch (stage_) {
        case Stage::Head:
        case Stage::Table:
        case Stage::Name: {
          const size_t k = size_t(std::min<uint64_t>(n, want_ - bytes_.size()));
          bytes_.append(p, k);
          p += k;
          n -= k;
          if (bytes_.size() == want_ && !step(error)) return false;
          break;
        }
        case Stage::Data: {
          const size_t k = size_t(std::min<uint64_t>(n, want_ - done_));
          reader_.data(index_, done_, std::string_view(p, k), hold);
          p += k;
          n -= k;
          done_ += k;
          if (done_ == want_ && !next(error)) return false;
          break;
        }
        case Stage::Trailer:
          return true;  // bytes after the last entry are tolerated
      }
    }
    return true;
  }

  // The body ended: it must have held every entry it announced.
  bool finish(std::string& error) {
    switch (stage_) {
      case Stage::Head: error = "package body shorter than its 8-byte head"; return false;
      case Stage::Table: error = tablePastEnd(); return false;
      case Stage::Name:
      case Stage::Data: error = entryPastEnd(); return false;
      case Stage::Trailer: return true;
    }
    return false;
  }

 private:
  enum class Stage { Head, Table, Name, Data, Trailer };

  int32_t tableAt(size_t at) const {
    return static_cast<int32_t>(le32(reinterpret_cast<const unsigned char*>(table_.data()) + at));
  }
  std::string tablePastEnd() const {
    return "entry table of " + std::to_string(count_) + " entries runs past the end of the body";
  }
  std::string entryPastEnd() const { return "entry " + std::to_string(index_) + " runs past the end of the body"; }

  // The stretch in `bytes_` is whole.
  bool step(std::string& error) {
    if (stage_ == Stage::Head) {
      const auto* h = reinterpret_cast<const unsigned char*>(bytes_.data());
      version_ = static_cast<int32_t>(le32(h));
      count_ = static_cast<int32_t>(le32(h + 4));
      if (count_ < 0) {
        error = "negative entry count " + std::to_string(count_);
        return false;
      }
      cursor_ = 8 + 8 * uint64_t(count_);
      // With the size known a table that cannot fit is refused before it is read.
      if (known_ && cursor_ > declared_) {
        error = tablePastEnd();
        return false;
      }
      stage_ = Stage::Table;
      want_ = 8 * uint64_t(count_);
      bytes_.clear();
      if (want_ > 0) return true;
    }
    if (stage_ == Stage::Table) {
      table_ = std::move(bytes_);
      bytes_.clear();
      reader_.head(version_, size_t(count_));
      index_ = 0;
      return start(error);
    }
    // Stage::Name
    if (!isSafeEntryName(bytes_)) {
      error = "entry " + std::to_string(index_) + " has an unsafe name \"" + bytes_ + "\"";
      return false;
    }
    want_ = uint64_t(tableAt(8 * index_ + 4));
    reader_.entry(index_, bytes_, want_);
    stage_ = Stage::Data;
    done_ = 0;
    if (want_ > 0) return true;
    return next(error);
  }

  bool next(std::string& error) {
    ++index_;
    return start(error);
  }

  // Entry `index_` begins, or the entries are over.
  bool start(std::string& error) {
    bytes_.clear();
    if (index_ == size_t(count_)) {
      stage_ = Stage::Trailer;
      return true;
    }
    const int32_t nameLen = tableAt(8 * index_), dataLen = tableAt(8 * index_ + 4);
    if (nameLen < 0 || dataLen < 0) {
      error = "entry " + std::to_string(index_) + " has a negative length";
      return false;
    }
    cursor_ += uint64_t(nameLen) + uint64_t(dataLen);
    if (known_ && cursor_ > declared_) {
      error = entryPastEnd();
      return false;
    }
    stage_ = Stage::Name;
    want_ = uint64_t(nameLen);
    // An empty name is refused as any unsafe one.
    return want_ > 0 || step(error);
  }

  BodyReader& reader_;
  const uint64_t declared_;
  const bool known_;
  Stage stage_ = Stage::Head;
  std::string bytes_;  // the head, the table or a name, as it arrives
  std::string table_;
  uint64_t want_ = 8, done_ = 0, cursor_ = 0;
  int32_t version_ = 0, count_ = 0;
  size_t index_ = 0;
};

}  // namespace

bool decodeStream(std::string_view file, BodyReader& reader, std::string& error, const Limits& limits,
                  const Window& window) {
  lzma_stream strm = LZMA_STREAM_INIT;
  const BodyHeader head = openBody(file, limits, strm, error);
  if (!head.ok) return false;
  const uint64_t maxBody = head.maxBody, declared = head.declared;
  const bool known = head.known;
  auto pool = std::make_shared<WindowPool>(window.size, window.count);
  BodyWalk walk(reader, declared, known);
  strm.next_in = reinterpret_cast<const uint8_t*>(file.data());
  strm.avail_in = file.size();
  // One byte past the limit tells a body that runs over it from one that ends on it.
  const uint64_t cap = (known ? declared : maxBody) + 1;
  uint64_t total = 0;
  std::string walkError;
  std::shared_ptr<char> w;
  size_t used = 0;
  for (;;) {
    if (!w || used == pool->size()) {
      w.reset();  // before waiting for a window: it may be the last free one
      w = pool->take();
      used = 0;
    }
    const size_t room = size_t(std::min<uint64_t>(pool->size() - used, cap - total));
    strm.next_out = reinterpret_cast<uint8_t*>(w.get()) + used;
    strm.avail_out = room;
    const lzma_ret r = lzma_code(&strm, LZMA_FINISH);
    const size_t got = room - strm.avail_out;
    total += got;
    if (total == cap) {
      lzma_end(&strm);
      error = known ? "package body is longer than its header says" : "package body exceeds the size limit";
      return false;
    }
    // A body that does not check out is still decoded to its end, unread: a fault of the
    // stream itself is what a whole decode would report, and it comes first.
    if (got > 0 && walkError.empty()) {
      walk.feed(w.get() + used, got, std::shared_ptr<const void>(w), walkError);
      reader.stretchDone();
    }
    used += got;
    if (r == LZMA_STREAM_END) break;
    if (r != LZMA_OK) {
      lzma_end(&strm);
      // With input exhausted and room left, liblzma reports a buffer error: the stream was cut.
      error = lzmaMessage(r);
      return false;
    }
  }
  lzma_end(&strm);
  if (!walkError.empty()) {
    error = std::move(walkError);
    return false;
  }
  return walk.finish(error);
}

bool decodeFile(std::string_view file, std::string& storage, BodyView& out, std::string& error,
                const Limits& limits) {
  // Rely on out only after a true result: when decompression fails it is not touched, although
  // storage has already been cleared.
  if (!decompress(file, storage, error, limits)) return false;
  return parseBody(storage, out, error);
}

}  // namespace pkgfmt
