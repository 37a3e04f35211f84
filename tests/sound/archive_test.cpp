// Sound archives and WAV images: layouts that load, archives that must fail
// cleanly, and the rebuild of images the audio library refuses.
#include "tests/sound/sound_test_util.h"

#include <cstring>

namespace {

using ArchiveTest = SoundDeviceTest;

Bytes Tone(int frames, int amplitude) { return WavPcm16(22050, 1, WavSquare(22050, 1, frames, amplitude, 100)); }

std::vector<SndArchiveEntry> ThreeSamples() {
  return {{1, 0, Tone(100, 1000)}, {1, 1, Tone(200, 2000)}, {7, 3, Tone(300, 3000)}};
}

SndList *LoadArchiveBytes(const Bytes &bytes, long at = 0) {
  KFstream *s = KFstreamOpenMemory(bytes.data(), bytes.size());
  KFstreamSeek(s, at, SEEK_SET);
  SndList *list = SndLoadArchive(s);
  EXPECT_EQ(KFstreamTell(s), at) << "the stream is put back at the archive's start";
  KFstreamClose(s);
  return list;
}

Mix_Chunk *Find(SndList *list, int group, int number) {
  auto *sample = static_cast<SndSample *>(TableFindItem(list->samples, group, number));
  return sample ? sample->chunk : nullptr;
}

// Each sample keeps its own length: a chunk of n mono frames at 22,050 Hz
// becomes about n x 2 frames of 4 bytes at the device rate.
void ExpectThreeSamples(SndList *list) {
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->samples->count, 3);
  Mix_Chunk *a = Find(list, 1, 0), *b = Find(list, 1, 1), *c = Find(list, 7, 3);
  ASSERT_TRUE(a && b && c);
  EXPECT_LT(a->alen, b->alen);
  EXPECT_LT(b->alen, c->alen);
  EXPECT_NEAR((double)c->alen, 300.0 * 2 * 4, 64.0);
}

TEST_F(ArchiveTest, SamplesLoadWhateverTheOrderOfTheirHeaders) {
  for (bool reversed : {false, true}) {
    SCOPED_TRACE(reversed ? "reversed" : "in order");
    SndList *list = LoadArchiveBytes(SndArchiveImage(ThreeSamples(), reversed));
    ExpectThreeSamples(list);
    SndListFree(list);
  }
}

TEST_F(ArchiveTest, OffsetsCountFromTheArchiveStart) {
  Bytes bytes(100, 0xAA);
  Bytes archive = SndArchiveImage(ThreeSamples(), true);
  bytes.insert(bytes.end(), archive.begin(), archive.end());
  SndList *list = LoadArchiveBytes(bytes, 100);
  ExpectThreeSamples(list);
  SndListFree(list);
}

TEST_F(ArchiveTest, EmptyArchiveGivesAnEmptyList) {
  SndList *list = LoadArchiveBytes(SndArchiveImage({}));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->samples->count, 0);
  SndListFree(list);
}

TEST_F(ArchiveTest, SameKeyTwiceKeepsBothAndFindsTheFirst) {
  SndList *list = LoadArchiveBytes(SndArchiveImage({{4, 4, Tone(100, 100)}, {4, 4, Tone(400, 100)}}));
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->samples->count, 2);
  EXPECT_NEAR((double)Find(list, 4, 4)->alen, 100.0 * 2 * 4, 64.0);
  SndListFree(list);
}

// Archives that fail as a whole, without a crash, a hang or a leak.
TEST_F(ArchiveTest, BrokenArchivesFail) {
  const Bytes good = SndArchiveImage(ThreeSamples());
  struct Case {
    const char *what;
    std::function<void(Bytes &)> damage;
  } cases[] = {
      {"longer signature text", [](Bytes &b) { b[11] = 'X'; }},
      {"other signature", [](Bytes &b) { b[0] = 'p'; }},
      {"header cut short", [](Bytes &b) { b.resize(300); }},
      {"more samples than the file holds", [](Bytes &b) { BytesPutLE32(b, 16, 0xFFFFFFFFu); }},
      {"one sample more than stored", [](Bytes &b) { BytesPutLE32(b, 16, 4); }},
      {"first offset past the end", [](Bytes &b) { BytesPutLE32(b, 20, 0xFFFFFFF0u); }},
      {"data length past the end", [](Bytes &b) { BytesPutLE32(b, 512 + 4, 0xFFFFFFF0u); }},
      {"data cut short", [](Bytes &b) { b.erase(b.end() - 10, b.end()); }},
      {"sample that is not a WAV image", [](Bytes &b) { std::memcpy(b.data() + 512 + 16, "JUNK", 4); }},
  };
  for (const Case &c : cases) {
    Bytes bytes = good;
    c.damage(bytes);
    SndList *list = LoadArchiveBytes(bytes);
    EXPECT_EQ(list, nullptr) << c.what;
    SndListFree(list);
  }
}

// A loop of headers, each sample the whole rest of the file: refused rather
// than loaded count times over.
TEST_F(ArchiveTest, HeadersPointingAtOneImageAreRefused) {
  Bytes bytes = SndArchiveImage({{1, 1, Tone(2000, 100)}});
  BytesPutLE32(bytes, 512, 512);  // next = itself
  BytesPutLE32(bytes, 16, (uint32_t)((bytes.size() - 512) / 16));
  EXPECT_EQ(LoadArchiveBytes(bytes), nullptr);
}

TEST_F(ArchiveTest, LoadByFileType) {
  ScratchDir dir;
  const Bytes wav = Tone(500, 1000);
  ASSERT_TRUE(BytesWriteFile(dir.File("one.wav"), wav));
  ASSERT_TRUE(BytesWriteFile(dir.File("many.snd"), SndArchiveImage(ThreeSamples())));
  ASSERT_TRUE(BytesWriteFile(dir.File("song.ogg"), wav));
  ASSERT_TRUE(BytesWriteFile(dir.File("wav.snd"), wav));
  for (int buffered : {0, 1}) {
    SCOPED_TRACE(buffered ? "buffered" : "from the file");
    SndBufferedRead = buffered;
    SndList *one = SndLoad(dir.File("one.wav").c_str());
    ASSERT_NE(one, nullptr);
    EXPECT_EQ(one->samples->count, 1);
    EXPECT_NE(Find(one, 0, 0), nullptr);
    SndListFree(one);
    SndList *many = SndLoad(dir.File("many.snd").c_str());
    ExpectThreeSamples(many);
    SndListFree(many);
    EXPECT_EQ(SndLoad(dir.File("song.ogg").c_str()), nullptr);
    EXPECT_EQ(SndLoad(dir.File("wav.snd").c_str()), nullptr);
    EXPECT_EQ(SndLoad(dir.File("missing.wav").c_str()), nullptr);
  }
  SndBufferedRead = 0;
}

// Characters may come packed: an archive inside a zip file loads, because each
// sample is copied out first; a WAV image read straight off a member is refused.
TEST_F(ArchiveTest, ArchiveInsideAZipFileLoads) {
  ScratchDir dir;
  ASSERT_TRUE(BytesWriteFile(dir.File("hero.snd"), SndArchiveImage(ThreeSamples(), true)));
  ASSERT_TRUE(BytesWriteFile(dir.File("hit.wav"), Tone(100, 1000)));
  ASSERT_TRUE(RunTool({"zip", "-q", "-j", dir.File("hero.zip"), dir.File("hero.snd"), dir.File("hit.wav")}));
  KFstream *zip = KFstreamOpenZip(dir.File("hero.zip").c_str(), "HERO.SND");
  ASSERT_NE(zip, nullptr);
  SndList *list = SndLoadArchive(zip);
  ExpectThreeSamples(list);
  SndListFree(list);
  ASSERT_EQ(KFstreamDropZipMember(zip), 1);
  ASSERT_EQ(KFstreamLoadZipMember(zip, "hit.wav"), 1);
  EXPECT_EQ(SndLoadWav(zip), nullptr);
  KFstreamClose(zip);
}

TEST_F(ArchiveTest, WavLoadRestoresTheStreamPosition) {
  ScratchDir dir;
  Bytes bytes(37, 0);
  Bytes wav = Tone(100, 1000);
  bytes.insert(bytes.end(), wav.begin(), wav.end());
  ASSERT_TRUE(BytesWriteFile(dir.File("at37.wav"), bytes));
  KFstream *file = KFstreamOpenFile(dir.File("at37.wav").c_str(), "rb");
  ASSERT_NE(file, nullptr);
  ASSERT_EQ(KFstreamSeek(file, 37, SEEK_SET), 0);
  Mix_Chunk *chunk = SndLoadWav(file);
  EXPECT_NE(chunk, nullptr);
  EXPECT_EQ(KFstreamTell(file), 37);
  Mix_FreeChunk(chunk);
  KFstreamClose(file);
}

// ---------------------------------------------------------------------------
// Rebuild

std::string RepackCodes(const Bytes &image, bool *ok) {
  KFstream *s = KFstreamOpenMemory(image.data(), image.size());
  KFstream *r = SndWavRepack(s);
  *ok = r != nullptr;
  EXPECT_EQ(KFstreamTell(s), 0);
  KFstreamClose(s);
  std::string codes;
  if (!r) return codes;
  long size = KFstreamSize(r);
  Bytes out((size_t)size);
  KFstreamRead(out.data(), 1, out.size(), r);
  KFstreamClose(r);
  EXPECT_EQ(std::memcmp(out.data(), image.data(), 12), 0) << "the RIFF header is copied unchanged";
  for (size_t at = 12; at + 8 <= out.size();) {
    codes += std::string(out.begin() + at, out.begin() + at + 4) + "|";
    uint32_t n = out[at + 4] | out[at + 5] << 8 | out[at + 6] << 16 | (uint32_t)out[at + 7] << 24;
    at += 8 + n + (n & 1);
  }
  return codes;
}

TEST(WavRepack, KeepsOnlyTheChunksThePlayerNeeds) {
  const WavChunk fmt = WavFormatChunk(22050, 1, 16);
  const WavChunk data = WavDataChunk(WavSquare(22050, 1, 101, 500, 100));
  const WavChunk cue{"cue ", Bytes(28, 1)};
  const WavChunk upperList{"LIST", Bytes(13, 2)};  // odd: padded
  const WavChunk lowerList{"list", Bytes(5, 3)};
  const WavChunk fact{"fact", Bytes(4, 4)};
  struct Case {
    const char *what;
    Bytes image;
    bool ok;
    std::string codes;
  } cases[] = {
      {"cue before fmt", WavImage({cue, fmt, data}), true, "fmt |data|"},
      {"LIST dropped, list and fact kept", WavImage({fmt, upperList, fact, data, lowerList}), true,
       "fmt |fact|data|list|"},
      {"RIFF size too small", WavImage({fmt, data}, -2), false, ""},
      {"RIFF size too large", WavImage({fmt, data}, 2), false, ""},
      {"no data chunk", WavImage({fmt, cue}), false, ""},
      {"no fmt chunk", WavImage({cue, data}), false, ""},
  };
  for (const Case &c : cases) {
    bool ok = false;
    EXPECT_EQ(RepackCodes(c.image, &ok), c.codes) << c.what;
    EXPECT_EQ(ok, c.ok) << c.what;
  }
}

// Chunk sizes are unsigned and must stay inside the image: a size that would
// read as negative or wrap the offset fails instead of looping.
TEST(WavRepack, ChunkRunningPastTheEndFails) {
  for (uint32_t size : {0xFFFFFFFFu, 0xFFFFFFF8u, 0x80000000u, 1000u}) {
    Bytes image = WavImage({WavFormatChunk(22050, 1, 16), WavChunk{"junk", Bytes(8, 0)},
                            WavDataChunk(WavSquare(22050, 1, 50, 500, 100))});
    BytesPutLE32(image, 12 + 8 + 16 + 4, size);  // the junk chunk's size
    bool ok = true;
    RepackCodes(image, &ok);
    EXPECT_FALSE(ok) << size;
  }
}

TEST_F(ArchiveTest, ImagesWithExtraChunksLoad) {
  const WavChunk fmt = WavFormatChunk(22050, 1, 16);
  const WavChunk data = WavDataChunk(WavSquare(22050, 1, 300, 500, 100));
  for (const Bytes &image : {WavImage({WavChunk{"cue ", Bytes(28, 1)}, fmt, data}),
                             WavImage({fmt, WavChunk{"LIST", Bytes(13, 2)}, data})}) {
    Mix_Chunk *chunk = ChunkFromBytes(image);
    ASSERT_NE(chunk, nullptr);
    EXPECT_NEAR((double)chunk->alen, 300.0 * 2 * 4, 64.0);
    Mix_FreeChunk(chunk);
  }
}

// A PCM block smaller than one frame makes the library copy a converted sample
// past its buffer: such an image is refused, directly and after the rebuild.
TEST_F(ArchiveTest, PcmBlockSmallerThanAFrameIsRefused) {
  WavChunk fmt = WavFormatChunk(8000, 2, 16);
  fmt.data[12] = 1;  // block align 1 for 4-byte frames
  EXPECT_EQ(ChunkFromBytes(WavImage({fmt, WavChunk{"data", Bytes(3, 2)}})), nullptr);
  EXPECT_EQ(ChunkFromBytes(WavImage({WavChunk{"list", Bytes(4, 1)}, fmt, WavChunk{"data", Bytes(3, 2)}})), nullptr);
}

// A PCM image of silence in the layout at any 32-bit rate.
Bytes SilenceAtRate(uint32_t rate, int channels, int bits, size_t frames) {
  WavChunk fmt = WavFormatChunk(8000, channels, bits);
  BytesPutLE32(fmt.data, 4, rate);
  BytesPutLE32(fmt.data, 8, (uint32_t)((uint64_t)rate * channels * bits / 8));
  return WavImage({fmt, WavChunk{"data", Bytes(frames * channels * bits / 8, bits == 8 ? 0x80 : 0)}});
}

// The library converts a whole sample to the device's rate at once: a rate it
// cannot convert sensibly is refused like any sample it cannot read (a lone
// WAV file gives no list, an archive fails as a whole), in every layout; the
// ends of the range load. Each sample is long enough that from 1 Hz the
// library would make over a gigabyte of it.
TEST_F(ArchiveTest, RatesOutsideWhatTheLibraryConvertsAreRefused) {
  const struct {
    int channels, bits;
  } layouts[] = {{1, 8}, {1, 16}, {2, 8}, {2, 16}};
  const struct {
    uint32_t rate;
    bool loads;
  } rates[] = {{1, false}, {999, false}, {1000, true}, {384000, true}, {384001, false}, {4000000000u, false}};
  ScratchDir dir;
  for (const auto &layout : layouts)
    for (const auto &r : rates) {
      SCOPED_TRACE(std::to_string(r.rate) + " Hz, " + std::to_string(layout.channels) + " x " +
                   std::to_string(layout.bits) + " bits");
      const Bytes wav = SilenceAtRate(r.rate, layout.channels, layout.bits, 8000);
      ASSERT_TRUE(BytesWriteFile(dir.File("one.wav"), wav));
      ASSERT_TRUE(BytesWriteFile(dir.File("two.snd"), SndArchiveImage({{0, 0, Tone(100, 1000)}, {1, 0, wav}})));
      for (const char *name : {"one.wav", "two.snd"}) {
        SndList *list = SndLoad(dir.File(name).c_str());
        EXPECT_EQ(list != nullptr, r.loads) << name;
        SndListFree(list);
      }
    }
}

// Nor is the library asked for a sample past 128 MB once converted, at any
// rate; a long sample well under that loads.
TEST_F(ArchiveTest, SampleTooLargeOnceConvertedIsRefused) {
  const WavChunk slow = WavFormatChunk(1000, 1, 8);
  const WavChunk huge{"data", Bytes(800000, 0x80)};  // 141 MB at the device's rate
  const struct {
    const char *what;
    Bytes image;
    bool loads;
  } cases[] = {
      {"a minute at the device's rate", SilenceAtRate(44100, 2, 16, 44100 * 60), true},
      {"141 MB", WavImage({slow, huge}), false},
  };
  for (const auto &c : cases) {
    Mix_Chunk *chunk = ChunkFromBytes(c.image);
    EXPECT_EQ(chunk != nullptr, c.loads) << c.what;
    Mix_FreeChunk(chunk);
  }
}

// A chunk that claims more bytes than the image holds loads what is there.
TEST_F(ArchiveTest, OverlongDataChunkLoadsWhatIsThere) {
  Bytes image = Tone(300, 1000);
  BytesPutLE32(image, 40, 0xFF000020u);  // the data chunk's size
  Mix_Chunk *chunk = ChunkFromBytes(image);
  ASSERT_NE(chunk, nullptr);
  EXPECT_NEAR((double)chunk->alen, 300.0 * 2 * 4, 64.0);
  Mix_FreeChunk(chunk);
}

// An image that the library's reader gives up on (more small chunks than it
// scans) is rebuilt and then accepted.
TEST_F(ArchiveTest, RefusedImageLoadsAfterTheRebuild) {
  std::vector<WavChunk> chunks(20000, WavChunk{"pad ", {}});
  chunks.push_back(WavFormatChunk(22050, 1, 16));
  chunks.push_back(WavDataChunk(WavSquare(22050, 1, 300, 500, 100)));
  Bytes image = WavImage(chunks);
  SDL_RWops *rw = SDL_RWFromConstMem(image.data(), (int)image.size());
  Mix_Chunk *direct = Mix_LoadWAV_RW(rw, 1);
  if (direct) {
    Mix_FreeChunk(direct);
    GTEST_SKIP() << "this audio library reads the image without help";
  }
  Mix_Chunk *chunk = ChunkFromBytes(image);
  ASSERT_NE(chunk, nullptr);
  EXPECT_NEAR((double)chunk->alen, 300.0 * 2 * 4, 64.0);
  Mix_FreeChunk(chunk);
}

TEST_F(ArchiveTest, ListFullRefusesTheChunk) {
  SndList *list = SndListCreate(1);
  Mix_Chunk *a = ChunkFromBytes(Tone(10, 10)), *b = ChunkFromBytes(Tone(10, 10));
  EXPECT_EQ(SndListAdd(list, a, 0, 0), 1);
  EXPECT_EQ(SndListAdd(list, b, 0, 1), 0);
  Mix_FreeChunk(b);
  SndListFree(list);
  SndListFree(nullptr);
}

}  // namespace
