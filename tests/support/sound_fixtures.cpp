#include "tests/support/sound_fixtures.h"

#include <cstdio>
#include <cstring>

void BytesPutLE32(Bytes &bytes, size_t offset, uint32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4);
  for (int i = 0; i < 4; i++) bytes[offset + i] = (uint8_t)(value >> (8 * i));
}

void BytesAppendLE32(Bytes &bytes, uint32_t value) { BytesPutLE32(bytes, bytes.size(), value); }

void BytesAppendLE16(Bytes &bytes, uint16_t value) {
  bytes.push_back((uint8_t)value);
  bytes.push_back((uint8_t)(value >> 8));
}

bool BytesWriteFile(const std::string &path, const Bytes &bytes) {
  FILE *f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && ok;
}

WavChunk WavFormatChunk(int rate, int channels, int bits) {
  WavChunk c{"fmt ", {}};
  int align = channels * bits / 8;
  BytesAppendLE16(c.data, 1);
  BytesAppendLE16(c.data, (uint16_t)channels);
  BytesAppendLE32(c.data, (uint32_t)rate);
  BytesAppendLE32(c.data, (uint32_t)(rate * align));
  BytesAppendLE16(c.data, (uint16_t)align);
  BytesAppendLE16(c.data, (uint16_t)bits);
  return c;
}

WavChunk WavDataChunk(const std::vector<int16_t> &samples) {
  WavChunk c{"data", {}};
  for (int16_t s : samples) BytesAppendLE16(c.data, (uint16_t)s);
  return c;
}

std::vector<int16_t> WavSquare(int rate, int channels, int frames, int amplitude, int frequency) {
  std::vector<int16_t> out;
  out.reserve((size_t)frames * channels);
  int half = frequency > 0 ? rate / (2 * frequency) : frames;
  if (half < 1) half = 1;
  for (int i = 0; i < frames; i++) {
    int16_t v = (int16_t)(((i / half) & 1) ? -amplitude : amplitude);
    for (int c = 0; c < channels; c++) out.push_back(v);
  }
  return out;
}

Bytes WavImage(const std::vector<WavChunk> &chunks, int64_t riffSizeDelta) {
  Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const WavChunk &c : chunks) {
    for (int i = 0; i < 4; i++) out.push_back(i < (int)c.code.size() ? (uint8_t)c.code[i] : ' ');
    BytesAppendLE32(out, (uint32_t)c.data.size());
    out.insert(out.end(), c.data.begin(), c.data.end());
    if (c.data.size() & 1) out.push_back(0);
  }
  BytesPutLE32(out, 4, (uint32_t)((int64_t)out.size() - 8 + riffSizeDelta));
  return out;
}

Bytes WavPcm16(int rate, int channels, const std::vector<int16_t> &samples) {
  return WavImage({WavFormatChunk(rate, channels, 16), WavDataChunk(samples)});
}

Bytes SndArchiveImage(const std::vector<SndArchiveEntry> &entries, bool reversed) {
  Bytes out(512, 0);
  std::memcpy(out.data(), "PardovexSnd", 12);
  BytesPutLE32(out, 16, (uint32_t)entries.size());
  const size_t n = entries.size();
  std::vector<uint32_t> offsetOf(n, 0);
  // Lay the samples out in storage order, remembering where each one went.
  for (size_t k = 0; k < n; k++) {
    size_t i = reversed ? n - 1 - k : k;
    offsetOf[i] = (uint32_t)out.size();
    out.resize(out.size() + 16 + entries[i].wav.size(), 0);
  }
  for (size_t i = 0; i < n; i++) {
    uint32_t at = offsetOf[i];
    BytesPutLE32(out, at, i + 1 < n ? offsetOf[i + 1] : 0);
    BytesPutLE32(out, at + 4, (uint32_t)entries[i].wav.size());
    BytesPutLE32(out, at + 8, entries[i].group);
    BytesPutLE32(out, at + 12, entries[i].number);
    std::memcpy(out.data() + at + 16, entries[i].wav.data(), entries[i].wav.size());
  }
  BytesPutLE32(out, 20, n > 0 ? offsetOf[0] : 512);
  return out;
}

Bytes ModImage() {
  const int sampleBytes = 64;
  Bytes out(20, 0);
  std::memcpy(out.data(), "korva test", 10);
  for (int s = 0; s < 31; s++) {
    Bytes header(30, 0);
    if (s == 0) {
      std::memcpy(header.data(), "square", 6);
      header[22] = 0;
      header[23] = sampleBytes / 2;  // length in words, big-endian
      header[25] = 64;               // volume
      header[26] = 0;
      header[27] = 0;                // repeat from the start
      header[28] = 0;
      header[29] = sampleBytes / 2;  // repeat the whole sample
    } else {
      header[29] = 1;  // no repeat
    }
    out.insert(out.end(), header.begin(), header.end());
  }
  out.push_back(1);    // song length: one position
  out.push_back(127);  // restart
  Bytes order(128, 0);
  out.insert(out.end(), order.begin(), order.end());
  const char tag[] = "M.K.";
  out.insert(out.end(), tag, tag + 4);
  // Pattern 0: 64 rows x 4 channels; a note on channel 0 every 16 rows.
  const int periods[4] = {428, 381, 339, 320};
  for (int row = 0; row < 64; row++) {
    for (int ch = 0; ch < 4; ch++) {
      uint8_t cell[4] = {0, 0, 0, 0};
      if (ch == 0 && row % 16 == 0) {
        int period = periods[row / 16];
        cell[0] = (uint8_t)(period >> 8);  // sample 1: high nibble 0
        cell[1] = (uint8_t)(period & 0xFF);
        cell[2] = 0x10;  // sample 1, no effect
      }
      out.insert(out.end(), cell, cell + 4);
    }
  }
  for (int i = 0; i < sampleBytes; i++) out.push_back((uint8_t)(i < sampleBytes / 2 ? 100 : -100));
  return out;
}

Bytes MidiImage() {
  Bytes track;
  auto add = [&track](std::initializer_list<int> bytes) {
    for (int b : bytes) track.push_back((uint8_t)b);
  };
  add({0x00, 0xFF, 0x51, 0x03, 0x07, 0xA1, 0x20});  // tempo: 500,000 us per quarter
  add({0x00, 0xC0, 0x00});                          // piano
  const int notes[4] = {60, 64, 67, 72};
  for (int note : notes) {
    add({0x00, 0x90, note, 100});
    add({0x60, 0x80, note, 64});
  }
  add({0x00, 0xFF, 0x2F, 0x00});
  Bytes out = {'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 0, 0, 1, 0, 96, 'M', 'T', 'r', 'k'};
  out.push_back((uint8_t)(track.size() >> 24));
  out.push_back((uint8_t)(track.size() >> 16));
  out.push_back((uint8_t)(track.size() >> 8));
  out.push_back((uint8_t)track.size());
  out.insert(out.end(), track.begin(), track.end());
  return out;
}
