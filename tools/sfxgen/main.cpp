// sfxgen: writes every sound effect and the music loop of the game as mono OGG Vorbis.
//   sfxgen <output dir>          (normally assets/Audio)
// Everything is synthesized from sines, triangles and noise with envelopes; the output is
// deterministic, so re-running gives the same sounds.
#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 22050;
constexpr double kPi = 3.14159265358979323846;

using Buffer = std::vector<float>;

double noteHz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

double sine(double phase) { return std::sin(2 * kPi * phase); }
double triangle(double phase) {
  double p = phase - std::floor(phase);
  return p < 0.5 ? 4 * p - 1 : 3 - 4 * p;
}

struct Noise {
  uint32_t state = 0x9E3779B9u;
  double next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state / 4294967295.0) * 2 - 1;
  }
};

// Attack-decay envelope: rises in `attack` seconds, then falls exponentially.
double envAD(double t, double attack, double decay) {
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

// Adds a tone at `start` seconds into `buf`. Frequency may glide from f0 to f1.
// `wrap` adds samples past the end back at the start (for a seamless loop).
void addTone(Buffer& buf, double start, double dur, double f0, double f1, double amp, double attack, double decay,
             bool useTriangle = false, bool wrap = false, double releaseTail = 0.0) {
  const size_t n = buf.size();
  const int total = static_cast<int>((dur + releaseTail) * kRate);
  const int s0 = static_cast<int>(start * kRate);
  double phase = 0;
  for (int i = 0; i < total; ++i) {
    double t = static_cast<double>(i) / kRate;
    double k = std::min(1.0, t / dur);
    double f = f0 + (f1 - f0) * k;
    phase += f / kRate;
    double e = envAD(t, attack, decay);
    if (t > dur) e *= std::exp(-(t - dur) / std::max(0.01, releaseTail / 4));
    double v = (useTriangle ? 0.6 * triangle(phase) : sine(phase)) * e * amp;
    size_t idx = static_cast<size_t>(s0 + i);
    if (idx >= n) {
      if (!wrap) break;
      idx %= n;
    }
    buf[idx] += static_cast<float>(v);
  }
}

// Band-limited noise swept by a one-pole filter: a soft whoosh.
void addWhoosh(Buffer& buf, double start, double dur, double amp, double cut0, double cut1, uint32_t seed) {
  Noise nz;
  nz.state = seed;
  double lp = 0, lp2 = 0;
  const int total = static_cast<int>(dur * kRate);
  const int s0 = static_cast<int>(start * kRate);
  for (int i = 0; i < total && s0 + i < static_cast<int>(buf.size()); ++i) {
    double t = static_cast<double>(i) / total;
    double cut = cut0 + (cut1 - cut0) * t;
    double a = 1 - std::exp(-2 * kPi * cut / kRate);
    lp += a * (nz.next() - lp);
    lp2 += a * (lp - lp2);
    double e = std::sin(kPi * t);  // swell and fade
    buf[s0 + i] += static_cast<float>((lp - lp2 * 0.5) * e * e * amp);
  }
}

void normalize(Buffer& buf, float peak) {
  float m = 0;
  for (float v : buf) m = std::max(m, std::fabs(v));
  if (m <= 0) return;
  for (float& v : buf) v *= peak / m;
}

// Short fades at both ends so that no effect starts or stops with a click.
void fadeEdges(Buffer& buf, double seconds) {
  size_t n = std::min(buf.size() / 2, static_cast<size_t>(seconds * kRate));
  for (size_t i = 0; i < n; ++i) {
    float g = static_cast<float>(i) / n;
    buf[i] *= g;
    buf[buf.size() - 1 - i] *= g;
  }
}

Buffer make(double seconds) { return Buffer(static_cast<size_t>(seconds * kRate), 0.0f); }

bool writeOgg(const std::string& path, const Buffer& buf, float quality) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  vorbis_info vi;
  vorbis_info_init(&vi);
  if (vorbis_encode_init_vbr(&vi, 1, kRate, quality) != 0) {
    std::fprintf(stderr, "vorbis encoder refused the settings\n");
    std::fclose(f);
    return false;
  }
  vorbis_comment vc;
  vorbis_comment_init(&vc);
  vorbis_comment_add_tag(&vc, "ENCODER", "petalune sfxgen");
  vorbis_dsp_state vd;
  vorbis_block vb;
  vorbis_analysis_init(&vd, &vi);
  vorbis_block_init(&vd, &vb);
  ogg_stream_state os;
  ogg_stream_init(&os, 20240601);
  ogg_packet hdr, hdrComm, hdrCode;
  vorbis_analysis_headerout(&vd, &vc, &hdr, &hdrComm, &hdrCode);
  ogg_stream_packetin(&os, &hdr);
  ogg_stream_packetin(&os, &hdrComm);
  ogg_stream_packetin(&os, &hdrCode);
  ogg_page og;
  while (ogg_stream_flush(&os, &og)) {
    std::fwrite(og.header, 1, og.header_len, f);
    std::fwrite(og.body, 1, og.body_len, f);
  }
  const size_t chunk = 1024;
  size_t pos = 0;
  bool eos = false;
  while (!eos) {
    size_t n = std::min(chunk, buf.size() - pos);
    if (n == 0) {
      vorbis_analysis_wrote(&vd, 0);
    } else {
      float** in = vorbis_analysis_buffer(&vd, static_cast<int>(n));
      std::copy(buf.begin() + pos, buf.begin() + pos + n, in[0]);
      vorbis_analysis_wrote(&vd, static_cast<int>(n));
      pos += n;
    }
    while (vorbis_analysis_blockout(&vd, &vb) == 1) {
      vorbis_analysis(&vb, nullptr);
      vorbis_bitrate_addblock(&vb);
      ogg_packet op;
      while (vorbis_bitrate_flushpacket(&vd, &op)) {
        ogg_stream_packetin(&os, &op);
        while (!eos && ogg_stream_pageout(&os, &og)) {
          std::fwrite(og.header, 1, og.header_len, f);
          std::fwrite(og.body, 1, og.body_len, f);
          if (ogg_page_eos(&og)) eos = true;
        }
      }
    }
    if (n == 0) {
      while (ogg_stream_flush(&os, &og)) {
        std::fwrite(og.header, 1, og.header_len, f);
        std::fwrite(og.body, 1, og.body_len, f);
      }
      eos = true;
    }
  }
  ogg_stream_clear(&os);
  vorbis_block_clear(&vb);
  vorbis_dsp_clear(&vd);
  vorbis_comment_clear(&vc);
  vorbis_info_clear(&vi);
  bool ok = std::fclose(f) == 0;
  std::printf("%s (%.2f s)\n", path.c_str(), static_cast<double>(buf.size()) / kRate);
  return ok;
}

// --- the effects

Buffer selectFx() {  // light tap: a bright pop
  Buffer b = make(0.12);
  addTone(b, 0, 0.09, 1200, 900, 1.0, 0.002, 0.025);
  addTone(b, 0, 0.06, 2400, 1800, 0.25, 0.001, 0.015);
  return b;
}

Buffer putDown() {  // soft wooden thud
  Buffer b = make(0.16);
  addTone(b, 0, 0.12, 360, 200, 1.0, 0.003, 0.04);
  addTone(b, 0, 0.05, 720, 400, 0.3, 0.001, 0.015, true);
  return b;
}

Buffer merge() {  // a soft pop, then two rising chimes with a shimmer
  Buffer b = make(0.6);
  addTone(b, 0.00, 0.07, 820, 240, 1.0, 0.002, 0.025);
  addWhoosh(b, 0.0, 0.05, 0.7, 1500, 400, 5);
  addTone(b, 0.04, 0.25, noteHz(79), noteHz(79), 0.8, 0.004, 0.12);
  addTone(b, 0.12, 0.40, noteHz(86), noteHz(86), 0.9, 0.004, 0.16);
  addTone(b, 0.12, 0.40, noteHz(98), noteHz(98), 0.25, 0.004, 0.08);
  addWhoosh(b, 0.04, 0.25, 0.6, 2000, 6000, 11);
  return b;
}

Buffer boxExtract() {  // a pop out of a box: upward blip and a puff
  Buffer b = make(0.3);
  addWhoosh(b, 0.0, 0.18, 1.2, 600, 2500, 23);
  addTone(b, 0.03, 0.12, 400, 900, 0.9, 0.003, 0.05);
  return b;
}

Buffer coins() {  // coin clinks
  Buffer b = make(0.45);
  for (int i = 0; i < 3; ++i) {
    double t = i * 0.07;
    addTone(b, t, 0.2, noteHz(88 + i * 3), noteHz(88 + i * 3), 0.7, 0.001, 0.06, true);
    addTone(b, t, 0.2, noteHz(100 + i * 3), noteHz(100 + i * 3), 0.25, 0.001, 0.03);
  }
  return b;
}

Buffer boardFull() {  // gentle "no": two low falling tones
  Buffer b = make(0.42);
  addTone(b, 0.00, 0.16, noteHz(60), noteHz(59), 0.8, 0.01, 0.08, true);
  addTone(b, 0.18, 0.20, noteHz(55), noteHz(53), 0.8, 0.01, 0.1, true);
  return b;
}

Buffer button() {  // crisp click
  Buffer b = make(0.07);
  addTone(b, 0, 0.05, 1600, 1300, 1.0, 0.001, 0.012);
  addWhoosh(b, 0, 0.03, 0.5, 3000, 5000, 37);
  return b;
}

Buffer closed() {  // soft falling blip
  Buffer b = make(0.18);
  addTone(b, 0, 0.14, 900, 450, 1.0, 0.003, 0.05);
  return b;
}

Buffer pageTurn() {  // paper whoosh
  Buffer b = make(0.3);
  addWhoosh(b, 0, 0.28, 1.0, 1500, 4500, 41);
  return b;
}

Buffer reward() {  // fanfare: arpeggio up to a held major chord
  Buffer b = make(1.5);
  const int arp[] = {72, 76, 79, 84};
  for (int i = 0; i < 4; ++i) addTone(b, i * 0.11, 0.25, noteHz(arp[i]), noteHz(arp[i]), 0.7, 0.005, 0.15, true);
  for (int n : {72, 76, 79, 84}) addTone(b, 0.46, 0.9, noteHz(n), noteHz(n), 0.45, 0.01, 0.45, true);
  addTone(b, 0.46, 0.9, noteHz(96), noteHz(96), 0.15, 0.01, 0.3);
  addWhoosh(b, 0.42, 0.5, 0.5, 3000, 7000, 53);
  return b;
}

Buffer levelUp() {  // quick rising scale with sparkle on top
  Buffer b = make(1.2);
  const int scale[] = {67, 69, 71, 72, 74, 76, 79};
  for (int i = 0; i < 7; ++i) addTone(b, i * 0.07, 0.16, noteHz(scale[i]), noteHz(scale[i]), 0.6, 0.004, 0.08, true);
  addTone(b, 0.5, 0.6, noteHz(84), noteHz(84), 0.7, 0.005, 0.3, true);
  addTone(b, 0.5, 0.6, noteHz(91), noteHz(91), 0.3, 0.005, 0.25);
  for (int i = 0; i < 5; ++i) addTone(b, 0.55 + i * 0.08, 0.08, noteHz(96 + (i % 2) * 3), noteHz(96 + (i % 2) * 3), 0.2, 0.002, 0.03);
  return b;
}

Buffer taskTalk() {  // friendly ding-dong
  Buffer b = make(0.7);
  addTone(b, 0.00, 0.3, noteHz(81), noteHz(81), 0.8, 0.003, 0.18);
  addTone(b, 0.18, 0.45, noteHz(77), noteHz(77), 0.8, 0.003, 0.22);
  return b;
}

// --- the music: a calm loop in C major, I-vi-IV-V, 80 bpm, 12 bars (36 s).
Buffer music() {
  const double beat = 60.0 / 80.0;
  const double bar = beat * 4;
  const int bars = 12;
  Buffer b = make(bar * bars);
  const int chords[4][3] = {{48, 52, 55}, {45, 48, 52}, {41, 45, 48}, {43, 47, 50}};
  // Pad: every note wraps round the end so the loop point is seamless.
  for (int i = 0; i < bars; ++i) {
    const int* c = chords[i % 4];
    for (int k = 0; k < 3; ++k) {
      double f = noteHz(c[k] + 12);
      addTone(b, i * bar, bar, f, f, 0.18, 0.8, 6.0, false, true, 1.2);
      addTone(b, i * bar, bar, f * 1.003, f * 1.003, 0.12, 0.9, 6.0, true, true, 1.2);
    }
    addTone(b, i * bar, bar * 0.9, noteHz(c[0]), noteHz(c[0]), 0.22, 0.05, 1.5, false, true, 0.8);
  }
  // Melody: C major pentatonic, a gentle phrase per two bars (0 = rest).
  const int phrase[6][8] = {
      {76, 0, 79, 76, 74, 0, 72, 0}, {72, 74, 76, 0, 79, 0, 81, 79},
      {81, 0, 79, 76, 77, 0, 76, 74}, {74, 0, 72, 74, 76, 0, 0, 0},
      {79, 0, 81, 79, 76, 0, 74, 72}, {74, 76, 72, 0, 67, 0, 72, 0}};
  for (int p = 0; p < 6; ++p) {
    for (int s = 0; s < 8; ++s) {
      int n = phrase[p][s];
      if (!n) continue;
      double t = p * 2 * bar + s * beat;
      double f = noteHz(n);
      addTone(b, t, beat * 0.9, f, f, 0.32, 0.01, 0.6, true, true, 0.5);
      addTone(b, t, beat * 0.9, f * 2, f * 2, 0.05, 0.01, 0.3, false, true, 0.3);
    }
  }
  // Soft bell on each bar start for a little sparkle.
  for (int i = 0; i < bars; i += 2) addTone(b, i * bar, 0.5, noteHz(96), noteHz(96), 0.05, 0.005, 0.4, false, true, 0.3);
  return b;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <output dir>\n", argv[0]);
    return 2;
  }
  const std::string dir = argv[1];
  struct Item {
    const char* file;
    std::function<Buffer()> make;
  };
  const Item items[] = {
      {"effect_Select", selectFx},        {"effect_PutDown", putDown},        {"effect_Magre", merge},
      {"effect_BoxExtract", boxExtract}, {"effect_Coins", coins},            {"effect_ChessboardFull", boardFull},
      {"effect_Button", button},        {"effect_Closed", closed},          {"effect_PageTurn", pageTurn},
      {"effect_Reward", reward},        {"effect_LevelUp", levelUp},        {"effect_TaskTalk", taskTalk},
  };
  bool ok = true;
  for (const auto& it : items) {
    Buffer b = it.make();
    normalize(b, 0.8f);
    fadeEdges(b, 0.004);
    ok &= writeOgg(dir + "/" + it.file + ".ogg", b, 0.3f);
  }
  Buffer m = music();
  normalize(m, 0.6f);  // no edge fade: the loop must join without a gap
  ok &= writeOgg(dir + "/bgm_home.ogg", m, 0.1f);
  return ok ? 0 : 1;
}
