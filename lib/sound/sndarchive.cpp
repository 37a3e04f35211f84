// Sound archives ("PardovexSnd": many WAV images keyed (group, number)) and
// single WAV files, read into sample lists through the audio library's WAV
// reader, with a rebuild for images that the library refuses.
#include "lib/sound/sound.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>

int32_t SndBufferedRead = 0;

namespace {

constexpr size_t kArchiveHeaderSize = 512;
constexpr size_t kSampleHeaderSize = 16;
const char kArchiveSignature[12] = "PardovexSnd";
// Sample formats of a WAV "fmt " chunk whose frames the block alignment must hold.
constexpr unsigned kWavFormatPcm = 1;
constexpr unsigned kWavFormatFloat = 3;
constexpr unsigned kWavFormatExtensible = 0xFFFE;
// Sample rates the library converts from sensibly. It converts a whole sample
// to the device's rate at once: from 1 Hz that asks for tens of thousands of
// times the image's size.
constexpr uint64_t kWavRateMin = 1000;
constexpr uint64_t kWavRateMax = 384000;
// The largest sample the library is asked to make, in the device's format
// (some twelve minutes of 44,100 Hz 16-bit stereo): sound effects are
// seconds long; music is streamed and never converted whole.
constexpr uint64_t kWavConvertedMax = 128u << 20;

bool KeptChunk(const unsigned char *code) {
  return std::memcmp(code, "fmt ", 4) == 0 || std::memcmp(code, "data", 4) == 0 ||
         std::memcmp(code, "fact", 4) == 0 || std::memcmp(code, "list", 4) == 0;
}

// The size of a sample of dataBytes in the given format once the library has
// converted it to the device's format.
uint64_t ConvertedSize(uint64_t dataBytes, uint64_t rate, unsigned channels, unsigned bits) {
  int deviceRate = 0, deviceChannels = 0;
  Uint16 deviceFormat = 0;
  if (!Mix_QuerySpec(&deviceRate, &deviceFormat, &deviceChannels) || deviceRate <= 0 || deviceChannels <= 0) {
    deviceRate = 44100;
    deviceChannels = 2;
    deviceFormat = AUDIO_S16SYS;
  }
  // Compressed formats name the bits of one coded sample, so this holds for them too.
  const uint64_t frameBits = (uint64_t)(channels ? channels : 1) * (bits ? bits : 1);
  const uint64_t frames = dataBytes * 8 / frameBits;  // under 2^35: a chunk's size is 32-bit
  const uint64_t deviceFrame = (uint64_t)deviceChannels * ((deviceFormat & 0xFF) / 8);
  return frames * (uint64_t)deviceRate / rate * deviceFrame;
}

// What the library's WAV reader must not be given. It reserves a chunk's
// declared size before reading the chunk: when a chunk claims more bytes than
// the image holds, the library gets a copy in which that chunk is cut to the
// bytes that are there (it drops the missing part anyway), so a bad size never
// reserves gigabytes. It copies a converted sample past the end of its buffer
// when a PCM block is smaller than one frame, and its conversion reserves
// gigabytes for a rate far from the device's or a sample far too long: such
// formats and samples are refused.
// Returns 0 to refuse; *copy is the cut copy or null. The position is restored.
int LibraryInputCheck(KFstream *stream, KFstream **copy) {
  *copy = nullptr;
  long pos = KFstreamTell(stream);
  long total = KFstreamSize(stream);
  if (pos < 0 || total < pos) return 0;
  const uint64_t size = (uint64_t)(total - pos);
  unsigned char head[16];
  int ok = 1;
  // The library also takes an image that starts with "WAVE" and has no RIFF header.
  uint64_t offset = 0;
  // The format the library reads (the first) and the largest data chunk, the
  // one it may convert.
  uint64_t rate = 0, dataBytes = 0;
  unsigned channels = 0, bits = 0;
  bool formatSeen = false, dataSeen = false;
  if (KFstreamRead(head, 1, 12, stream) == 12) {
    if (std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0) offset = 12;
    if (std::memcmp(head, "WAVE", 4) == 0) offset = 4;
  }
  if (offset > 0 && KFstreamSeek(stream, pos + (long)offset, SEEK_SET) == 0) {
    while (size - offset >= 8 && KFstreamRead(head, 1, 8, stream) == 8) {
      const uint64_t length = LeU32(head + 4);
      const uint64_t left = size - offset - 8;
      const uint64_t present = length < left ? length : left;
      const bool isFormat = std::memcmp(head, "fmt ", 4) == 0, isData = std::memcmp(head, "data", 4) == 0;
      if (isFormat && present >= 16 && !formatSeen) {
        if (KFstreamRead(head, 1, 16, stream) != 16) break;
        const unsigned code = LeU16(head);
        channels = LeU16(head + 2);
        rate = LeU32(head + 4);
        const unsigned align = LeU16(head + 12);
        bits = LeU16(head + 14);
        formatSeen = true;
        if (((code == kWavFormatPcm || code == kWavFormatFloat || code == kWavFormatExtensible) &&
             align * 8 < channels * bits) ||
            rate < kWavRateMin || rate > kWavRateMax) {
          ok = 0;
          break;
        }
        if (KFstreamSeek(stream, -16, SEEK_CUR) != 0) break;
      }
      if (isData) {
        if (present > dataBytes) dataBytes = present;
        dataSeen = true;
      }
      if (length > left) {
        auto *block = static_cast<unsigned char *>(UtilMalloc((size_t)size));
        if (block && KFstreamSeek(stream, pos, SEEK_SET) == 0 &&
            KFstreamRead(block, 1, (size_t)size, stream) == (long)size) {
          for (int i = 0; i < 4; i++) block[offset + 4 + i] = (unsigned char)(left >> (8 * i));
          *copy = KFstreamOpenOwned(block, (size_t)size);
        } else {
          std::free(block);
        }
        break;
      }
      const uint64_t padded = length + (length & 1);
      if (padded > left || KFstreamSeek(stream, (long)padded, SEEK_CUR) != 0) break;
      offset += 8 + padded;
    }
  }
  KFstreamSeek(stream, pos, SEEK_SET);
  if (ok && formatSeen && dataSeen && ConvertedSize(dataBytes, rate, channels, bits) > kWavConvertedMax) ok = 0;
  if (!ok) {
    KFstreamClose(*copy);
    *copy = nullptr;
  }
  return ok;
}

Mix_Chunk *LibraryLoad(KFstream *stream) {
  KFstream *copy = nullptr;
  if (!LibraryInputCheck(stream, &copy)) return nullptr;
  SDL_RWops *rw = KFstreamToRWops(copy ? copy : stream);
  Mix_Chunk *chunk = rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;
  KFstreamClose(copy);
  return chunk;
}

}  // namespace

SndList *SndLoad(const char *path) {
  if (!path) return nullptr;
  int type = PathFileType(path);
  if (type != kFileTypeWav && type != kFileTypeSounds) return nullptr;
  KFstream *stream = SndBufferedRead ? KFstreamOpenWhole(path) : KFstreamOpenFile(path, "rb");
  if (!stream) return nullptr;
  SndList *list = nullptr;
  if (type == kFileTypeWav) {
    Mix_Chunk *chunk = SndLoadWav(stream);
    if (chunk) {
      list = SndListCreate(1);
      if (!SndListAdd(list, chunk, 0, 0)) {
        Mix_FreeChunk(chunk);
        SndListFree(list);
        list = nullptr;
      }
    }
  } else {
    list = SndLoadArchive(stream);
  }
  KFstreamClose(stream);
  return list;
}

SndList *SndLoadArchive(KFstream *stream) {
  if (!stream) return nullptr;
  long base = KFstreamTell(stream);
  long total = KFstreamSize(stream);
  if (base < 0 || total < base) return nullptr;
  const uint64_t avail = (uint64_t)(total - base);

  unsigned char header[kArchiveHeaderSize];
  if (KFstreamRead(header, 1, sizeof header, stream) != (long)sizeof header ||
      std::memcmp(header, kArchiveSignature, sizeof kArchiveSignature) != 0) {
    KFstreamSeek(stream, base, SEEK_SET);
    return nullptr;
  }
  const uint32_t count = LeU32(header + 16);
  uint64_t next = LeU32(header + 20);
  // Every sample needs a header of its own after the archive header.
  if (count > (avail - kArchiveHeaderSize) / kSampleHeaderSize) {
    KFstreamSeek(stream, base, SEEK_SET);
    return nullptr;
  }

  SndList *list = SndListCreate((int)count);
  bool ok = list != nullptr;
  // The samples' data together cannot be larger than the archive: a loop or a
  // nest of headers over one image is refused instead of loading it again and again.
  uint64_t dataTotal = 0;
  for (uint32_t i = 0; ok && i < count; i++) {
    unsigned char sh[kSampleHeaderSize];
    if (next > avail - kSampleHeaderSize || KFstreamSeek(stream, base + (long)next, SEEK_SET) != 0 ||
        KFstreamRead(sh, 1, sizeof sh, stream) != (long)sizeof sh) {
      ok = false;
      break;
    }
    const uint64_t length = LeU32(sh + 4);
    dataTotal += length;
    if (length > avail - next - kSampleHeaderSize || dataTotal > avail) {
      ok = false;
      break;
    }
    auto *block = static_cast<unsigned char *>(UtilMalloc((size_t)length));
    if (!block || KFstreamRead(block, 1, (size_t)length, stream) != (long)length) {
      std::free(block);
      ok = false;
      break;
    }
    KFstream *image = KFstreamOpenOwned(block, (size_t)length);
    Mix_Chunk *chunk = image ? SndLoadWav(image) : nullptr;
    KFstreamClose(image);
    if (!chunk || !SndListAdd(list, chunk, (int)LeU32(sh + 8), (int)LeU32(sh + 12))) {
      if (chunk) Mix_FreeChunk(chunk);
      ok = false;
      break;
    }
    next = LeU32(sh);
  }
  KFstreamSeek(stream, base, SEEK_SET);
  if (!ok) {
    SndListFree(list);
    return nullptr;
  }
  return list;
}

Mix_Chunk *SndLoadWav(KFstream *stream) {
  if (!stream || stream->kind == kStreamZip) return nullptr;
  long pos = KFstreamTell(stream);
  if (pos < 0) return nullptr;
  Mix_Chunk *chunk = LibraryLoad(stream);
  KFstreamSeek(stream, pos, SEEK_SET);
  if (!chunk) {
    KFstream *rebuilt = SndWavRepack(stream);
    if (rebuilt) {
      chunk = LibraryLoad(rebuilt);
      KFstreamClose(rebuilt);
    }
  }
  KFstreamSeek(stream, pos, SEEK_SET);
  return chunk;
}

KFstream *SndWavRepack(KFstream *stream) {
  if (!stream) return nullptr;
  long pos = KFstreamTell(stream);
  long total = KFstreamSize(stream);
  if (pos < 0 || total < pos) return nullptr;
  // The image runs from the noted position to the end of the stream.
  const uint64_t size = (uint64_t)(total - pos);
  if (size < 12) return nullptr;
  auto *out = static_cast<unsigned char *>(UtilMalloc((size_t)size));
  if (!out) return nullptr;

  bool ok = KFstreamSeek(stream, pos, SEEK_SET) == 0 && KFstreamRead(out, 1, 12, stream) == 12 &&
            std::memcmp(out, "RIFF", 4) == 0 && LeU32(out + 4) == size - 8 && std::memcmp(out + 8, "WAVE", 4) == 0;
  uint64_t offset = 12;
  uint64_t written = 12;
  bool seenFormat = false;
  bool seenData = false;
  while (ok && offset < size) {
    unsigned char head[8];
    if (size - offset < 8 || KFstreamRead(head, 1, 8, stream) != 8) {
      ok = false;
      break;
    }
    const uint64_t chunkSize = LeU32(head + 4);
    const uint64_t length = chunkSize + (chunkSize & 1);
    if (length > size - offset - 8) {
      ok = false;  // the chunk runs past the end of the image
      break;
    }
    if (KeptChunk(head)) {
      std::memcpy(out + written, head, 8);
      if (KFstreamRead(out + written + 8, 1, (size_t)length, stream) != (long)length) {
        ok = false;
        break;
      }
      written += 8 + length;
      if (std::memcmp(head, "fmt ", 4) == 0) seenFormat = true;
      if (std::memcmp(head, "data", 4) == 0) seenData = true;
    } else if (KFstreamSeek(stream, (long)length, SEEK_CUR) != 0) {
      ok = false;
      break;
    }
    offset += 8 + length;
  }
  KFstreamSeek(stream, pos, SEEK_SET);
  if (!ok || !seenFormat || !seenData) {
    std::free(out);
    return nullptr;
  }
  return KFstreamOpenOwned(out, (size_t)written);
}
