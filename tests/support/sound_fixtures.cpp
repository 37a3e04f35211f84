/*
 * Builds small sound files in memory: WAV, sound archives, MOD, MIDI and MP3 are put together byte
 * by byte, while Ogg Vorbis goes through the real encoder. The byte helpers append or patch
 * little-endian fields, so a size or offset known only after the contents are laid out is filled
 * in afterwards. WAV chunks are made separately and joined by WavImage, and finished WAV images
 * can serve as archive entries. OggFixChecksums works in place on an existing image, making its
 * page checksums match the bytes again.
 */
#include "tests/support/sound_fixtures.h"

#include <vorbis/vorbisenc.h>

#include <cmath>
#include <cstdio>
#include <cstring>

// Grows the buffer with zeros when the field reaches past its end, so writing at size() appends.
// 0x01020304 is stored as 04 03 02 01.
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
  // fclose comes first so the file is closed even after a short write. Its result counts too,
  // since buffered bytes may reach the disk only then.
  return std::fclose(f) == 0 && ok;
}

WavChunk WavFormatChunk(int rate, int channels, int bits) {
  WavChunk c{"fmt ", {}};
  // Bytes per frame over all channels: 16-bit stereo gives 4, so 44,100 Hz makes a byte rate of
  // 176,400.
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
  // Frames per half wave: 8,000 Hz and a 500 Hz tone give 8. A frequency of 0 or less makes the
  // half wave span the whole sound, a constant level; one too high for the rate is held at one
  // frame per half.
  int half = frequency > 0 ? rate / (2 * frequency) : frames;
  if (half < 1) half = 1;
  for (int i = 0; i < frames; i++) {
    int16_t v = (int16_t)(((i / half) & 1) ? -amplitude : amplitude);
    for (int c = 0; c < channels; c++) out.push_back(v);
  }
  return out;
}

// A riffSizeDelta other than 0 makes the RIFF size field disagree with the real length by that
// many bytes; the chunks stay as given.
Bytes WavImage(const std::vector<WavChunk> &chunks, int64_t riffSizeDelta) {
  Bytes out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'};
  for (const WavChunk &c : chunks) {
    for (int i = 0; i < 4; i++) out.push_back(i < (int)c.code.size() ? (uint8_t)c.code[i] : ' ');
    BytesAppendLE32(out, (uint32_t)c.data.size());
    out.insert(out.end(), c.data.begin(), c.data.end());
    // Chunks start on even offsets. The padding byte is left out of the chunk's own size but
    // counts in the RIFF size.
    if (c.data.size() & 1) out.push_back(0);
  }
  BytesPutLE32(out, 4, (uint32_t)((int64_t)out.size() - 8 + riffSizeDelta));
  return out;
}

Bytes WavPcm16(int rate, int channels, const std::vector<int16_t> &samples) {
  return WavImage({WavFormatChunk(rate, channels, 16), WavDataChunk(samples)});
}

// The archive is a 512-byte header followed by entries, each a 16-byte header and its WAV bytes,
// linked by file offsets. The links follow the list order even when reversed stores the entries
// back to front. With two 100-byte sounds reversed, entry 1 lies at 512 and entry 0 at 628; the
// file header points to 628 and entry 0 links back to 512.
Bytes SndArchiveImage(const std::vector<SndArchiveEntry> &entries, bool reversed) {
  Bytes out(512, 0);
  // Twelve bytes take in the string's terminating zero.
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
    // A link of 0 ends the chain. Offsets are all settled by now, which is why this is a second
    // pass.
    BytesPutLE32(out, at, i + 1 < n ? offsetOf[i + 1] : 0);
    BytesPutLE32(out, at + 4, (uint32_t)entries[i].wav.size());
    BytesPutLE32(out, at + 8, entries[i].group);
    BytesPutLE32(out, at + 12, entries[i].number);
    std::memcpy(out.data() + at + 16, entries[i].wav.data(), entries[i].wav.size());
  }
  BytesPutLE32(out, 20, n > 0 ? offsetOf[0] : 512);
  return out;
}

// The parts have fixed sizes, so their order sets every offset: 20 bytes of title, 31 headers of
// 30 bytes, 2 bytes, 128 order bytes, which puts the tag at 1080. One 1,024-byte pattern and the
// sample data follow.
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
        // Rows 0, 16, 32 and 48 pick periods 0 to 3. Period 428 is 0x1AC, split into 01 and AC.
        int period = periods[row / 16];
        cell[0] = (uint8_t)(period >> 8);  // sample 1: high nibble 0
        cell[1] = (uint8_t)(period & 0xFF);
        cell[2] = 0x10;  // sample 1, no effect
      }
      out.insert(out.end(), cell, cell + 4);
    }
  }
  // Samples are signed bytes, so -100 is stored as 156. The 32 high and 32 low values form one
  // cycle, which the repeat fields loop.
  for (int i = 0; i < sampleBytes; i++) out.push_back((uint8_t)(i < sampleBytes / 2 ? 100 : -100));
  return out;
}

// Plays four notes in turn, each held for 0x60 = 96 ticks. The header sets 96 ticks per quarter,
// so at this tempo a note lasts half a second.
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
  // The track is built first because its big-endian length must stand before it.
  out.push_back((uint8_t)(track.size() >> 24));
  out.push_back((uint8_t)(track.size() >> 16));
  out.push_back((uint8_t)(track.size() >> 8));
  out.push_back((uint8_t)track.size());
  out.insert(out.end(), track.begin(), track.end());
  return out;
}

Bytes Mp3SilenceImage(int frames) {
  const std::string title = "korva test";
  Bytes out = {'I', 'D', '3', 3, 0, 0};  // ID3v2.3, no flags
  // The text frame's size counts the encoding byte and the title, 11 here; the tag's size adds the
  // frame's 10-byte header, 21, but not the tag's own header.
  const uint32_t frameSize = (uint32_t)title.size() + 1, tagSize = 10 + frameSize;
  // Seven bits go in each byte, so no size byte has its top bit set and looks like the start of an
  // audio frame. The frame size below uses all eight bits, as ID3v2.3 has it.
  for (int shift = 21; shift >= 0; shift -= 7) out.push_back((uint8_t)((tagSize >> shift) & 0x7F));  // sync-safe
  for (char c : std::string("TIT2")) out.push_back((uint8_t)c);
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back((uint8_t)(frameSize >> shift));
  out.push_back(0);
  out.push_back(0);
  out.push_back(0);  // ISO-8859-1
  out.insert(out.end(), title.begin(), title.end());
  // 144 x 128,000 / 44,100 = 417 bytes a frame. All-zero side information
  // gives granules without data: silence.
  for (int f = 0; f < frames; f++) {
    Bytes frame(417, 0);
    frame[0] = 0xFF;
    frame[1] = 0xFB;  // MPEG-1, layer III, no checksum
    frame[2] = 0x90;  // 128 kbit/s, 44,100 Hz, no padding
    frame[3] = 0x00;  // stereo
    out.insert(out.end(), frame.begin(), frame.end());
  }
  return out;
}

namespace {

// Ogg's checksum takes the high bit first, starts at 0 and has no final inversion, so zlib's crc32
// would not match it.
uint32_t OggCrc(const uint8_t *data, size_t size) {
  uint32_t crc = 0;
  for (size_t i = 0; i < size; i++) {
    crc ^= (uint32_t)data[i] << 24;
    for (int bit = 0; bit < 8; bit++) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}

// A page only points into the stream's own buffers, so its bytes are copied before the stream is
// used again.
void AppendPage(Bytes &out, const ogg_page &page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

}  // namespace

// Looks for page marks and recomputes each page's checksum. Byte 26 holds the number of segments,
// and the segment sizes add up to the body: sizes 255 and 45 give a 300-byte body and a page of 27
// + 2 + 300 = 329 bytes. A page that runs past the end stops the scan and is left as it was.
void OggFixChecksums(Bytes &image) {
  constexpr size_t kHeader = 27;
  for (size_t at = 0; at + kHeader <= image.size(); at++) {
    if (std::memcmp(&image[at], "OggS", 4) != 0) continue;
    const size_t segments = image[at + 26];
    if (at + kHeader + segments > image.size()) break;
    size_t body = 0;
    for (size_t s = 0; s < segments; s++) body += image[at + kHeader + s];
    const size_t length = kHeader + segments + body;
    if (at + length > image.size()) break;
    // The checksum is defined over the page with its own field zeroed, so this must come before
    // OggCrc.
    std::memset(&image[at + 22], 0, 4);
    const uint32_t crc = OggCrc(&image[at], length);
    for (int i = 0; i < 4; i++) image[at + 22 + (size_t)i] = (uint8_t)(crc >> (8 * i));
    // One less than the page length, as the loop adds the last byte.
    at += length - 1;
  }
}

// Encodes a tenth of a second of a 440 Hz mono tone. The result is empty when the encoder refuses
// the settings.
Bytes OggVorbisImage() {
  const int rate = 11025, frames = rate / 10;
  vorbis_info info;
  vorbis_info_init(&info);
  Bytes out;
  if (vorbis_encode_init_vbr(&info, 1, rate, 0.0f) != 0) {
    vorbis_info_clear(&info);
    return out;
  }
  vorbis_comment comment;
  vorbis_comment_init(&comment);
  vorbis_comment_add_tag(&comment, "TITLE", "korva test");
  vorbis_dsp_state dsp;
  vorbis_block block;
  vorbis_analysis_init(&dsp, &info);
  vorbis_block_init(&dsp, &block);
  ogg_stream_state stream;
  // A fixed serial number keeps the stream's identity the same from run to run.
  ogg_stream_init(&stream, 0x4B525641);
  ogg_packet id, comments, codebooks;
  vorbis_analysis_headerout(&dsp, &comment, &id, &comments, &codebooks);
  ogg_stream_packetin(&stream, &id);
  ogg_stream_packetin(&stream, &comments);
  ogg_stream_packetin(&stream, &codebooks);
  ogg_page page;
  while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);
  // The tone, then the end of the input.
  for (int pass = 0; pass < 2; pass++) {
    if (pass == 0) {
      float **buffer = vorbis_analysis_buffer(&dsp, frames);
      for (int i = 0; i < frames; i++) buffer[0][i] = 0.5f * (float)std::sin(2.0 * M_PI * 440.0 * i / rate);
      vorbis_analysis_wrote(&dsp, frames);
    } else {
      // Zero samples tell the encoder the input has ended, so it drains what it still holds and
      // marks the last packet as the end of the stream.
      vorbis_analysis_wrote(&dsp, 0);
    }
    while (vorbis_analysis_blockout(&dsp, &block) == 1) {
      vorbis_analysis(&block, nullptr);
      vorbis_bitrate_addblock(&block);
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&dsp, &packet)) {
        ogg_stream_packetin(&stream, &packet);
        while (ogg_stream_pageout(&stream, &page)) AppendPage(out, page);
      }
    }
  }
  while (ogg_stream_flush(&stream, &page)) AppendPage(out, page);
  // Taken down in reverse of the setup: the block and the encoder state depend on info, which
  // therefore goes last.
  ogg_stream_clear(&stream);
  vorbis_block_clear(&block);
  vorbis_dsp_clear(&dsp);
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  return out;
}
