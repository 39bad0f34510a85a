#include "content/PkgCodec.h"

#include <lzma.h>

#include <algorithm>
#include <cstring>

namespace pkgfmt {
namespace {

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

}  // namespace

bool isSafeEntryName(std::string_view name) {
  if (name.empty() || name.find('\0') != std::string_view::npos) return false;
  if (name.front() == '/' || name.front() == '\\') return false;
  if (name.size() >= 2 && name[1] == ':') return false;  // "C:..."
  size_t start = 0;
  while (start <= name.size()) {
    size_t end = name.find_first_of("/\\", start);
    if (end == std::string_view::npos) end = name.size();
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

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
  result = {};
  BodyView out;  // published into `result` only when the whole body checks out
  const auto* p = reinterpret_cast<const unsigned char*>(body.data());
  if (body.size() < 8) {
    error = "package body shorter than its 8-byte head";
    return false;
  }
  out.version = static_cast<int32_t>(le32(p));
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
  out.entries.reserve(static_cast<size_t>(count));
  uint64_t cursor = tableEnd;
  for (int32_t i = 0; i < count; ++i) {
    const auto nameLen = static_cast<int32_t>(le32(p + 8 + 8 * size_t(i)));
    const auto dataLen = static_cast<int32_t>(le32(p + 12 + 8 * size_t(i)));
    if (nameLen < 0 || dataLen < 0) {
      error = "entry " + std::to_string(i) + " has a negative length";
      return false;
    }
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
  out.push_back(static_cast<char>((opt.pb * 5 + opt.lp) * 9 + opt.lc));
  putLe32(out, opt.dict_size);
  putLe32(out, static_cast<uint32_t>(body.size()));
  putLe32(out, static_cast<uint32_t>(uint64_t(body.size()) >> 32));

  const size_t headerLen = out.size();
  out.resize(headerLen + body.size() + body.size() / 16 + 4096);
  strm.next_in = reinterpret_cast<const uint8_t*>(body.data());
  strm.avail_in = body.size();
  size_t written = headerLen;
  for (;;) {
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
  out.resize(written);
  return true;
}

bool decompress(std::string_view file, std::string& out, std::string& error, const Limits& limits) {
  return decompress(file, out, error, limits, DecodeWatch{});
}

bool decompress(std::string_view file, std::string& out, std::string& error, const Limits& limits,
                const DecodeWatch& watch) {
  out.clear();
  if (file.size() < kHeaderSize) {
    error = "package file of " + std::to_string(file.size()) + " bytes is shorter than its 13-byte header";
    return false;
  }
  const uint64_t maxBody = std::min(limits.maxBody, kMaxBodySize);
  const uint64_t declared = le64(reinterpret_cast<const unsigned char*>(file.data()) + 5);
  const bool known = declared != UINT64_MAX;
  if (known && declared > maxBody) {
    error = "package declares a body of " + std::to_string(declared) + " bytes, more than the limit of " +
            std::to_string(maxBody);
    return false;
  }

  lzma_stream strm = LZMA_STREAM_INIT;
  lzma_ret r = lzma_alone_decoder(&strm, std::max<uint64_t>(limits.memLimit, 1));
  if (r != LZMA_OK) {
    error = lzmaMessage(r);
    return false;
  }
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
        if (watch.moving) watch.moving();
        out.clear();
        error = known ? "package body is longer than its header says" : "package body exceeds the size limit";
        return false;
      }
      if (watch.moving) watch.moving();
      out.resize(size_t(std::min<uint64_t>(std::max<uint64_t>(uint64_t(out.size()) * 2, 4096), cap)));
    }
    // Watched, the stream is decoded a step at a time so the watcher can follow it.
    constexpr size_t kStep = 256u << 10;
    const size_t room = out.size() - written;
    const size_t step = watch.progress ? std::min(room, kStep) : room;
    strm.next_out = reinterpret_cast<uint8_t*>(out.data()) + written;
    strm.avail_out = step;
    r = lzma_code(&strm, LZMA_FINISH);
    written += step - strm.avail_out;
    if (r == LZMA_STREAM_END) break;
    if (watch.progress) watch.progress(written);
    if (r == LZMA_OK && strm.avail_out == 0) continue;
    lzma_end(&strm);
    if (watch.moving) watch.moving();
    out.clear();
    // With input exhausted and room left, liblzma reports a buffer error: the stream was cut.
    error = lzmaMessage(r);
    return false;
  }
  lzma_end(&strm);
  out.resize(written);
  return true;
}

bool decodeFile(std::string_view file, std::string& storage, BodyView& out, std::string& error,
                const Limits& limits) {
  if (!decompress(file, storage, error, limits)) return false;
  return parseBody(storage, out, error);
}

}  // namespace pkgfmt
