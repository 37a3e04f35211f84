// Speed of the pixel decoders, of reading a large version 2 archive and of the
// decode cache. Each decoder is timed on each path this processor runs (the
// path's name ends the row) beside memcpy of the decoded bytes and zlib's
// inflate of the same pixels, on made pictures and on every sprite of the
// demo game's characters; the archive read beside memcpy of the file
// (throughput ratios, above 1: faster than the reference). The cached draw
// with many images cached is timed beside the same draw with one, and a miss
// and a fill of the cache with 1,000, 9,000 and 10,000 images cached beside
// the same with none.
#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace {

// A character-like sprite: transparent surroundings, a shaded body in bands
// with a little texture, all within 32 colours.
Bytes Sprite(int w, int h, int seed) {
  Bytes px((size_t)w * h, 0);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      const double dx = (x - w / 2.0) / (w * 0.42), dy = (y - h / 2.0) / (h * 0.47);
      if (dx * dx + dy * dy > 1.0) continue;
      int c = 4 + (y * 7 / h) * 3 + (x * 3 / w);
      if (((x * 31 + y * 17 + seed) % 23) == 0) c += 1;
      px[(size_t)y * w + x] = (uint8_t)std::min(c, 31);
    }
  }
  return px;
}

// The same outline, its body shaded by ordered dithering between neighbouring
// colours: runs of one to three pixels in a changing pattern.
Bytes Dithered(int w, int h) {
  static const int kBayer[4][4] = {{0, 8, 2, 10}, {12, 4, 14, 6}, {3, 11, 1, 9}, {15, 7, 13, 5}};
  Bytes px = Sprite(w, h, 1);
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      uint8_t &p = px[(size_t)y * w + x];
      if (!p) continue;
      const int shade = (x * 16 / w + y * 5 / h) % 16;  // 0..15 across the body
      p = (uint8_t)std::min(4 + (y * 7 / h) * 3 + (kBayer[y & 3][x & 3] < shade), 31);
    }
  }
  return px;
}

// A full-frame picture: no transparency, smooth gradients in 32 colours with
// a fine grain, as a portrait or a stage backdrop.
Bytes Opaque(int w, int h) {
  Bytes px((size_t)w * h);
  uint32_t seed = 5;
  for (int y = 0; y < h; y++) {
    for (int x = 0; x < w; x++) {
      seed = seed * 1664525u + 1013904223u;
      px[(size_t)y * w + x] = (uint8_t)((x * 5 / w + y * 23 / h + ((seed >> 28) == 0)) % 32);
    }
  }
  return px;
}

enum Picture { kPictureSprite, kPictureDithered, kPictureOpaque };

// The decoders' path for a benchmark; false (the row skipped) when this
// processor does not run it.
bool UsePath(benchmark::State &state, int path) {
  if (SprCodecPathSetForTests(path)) return true;
  state.SkipWithError("path not run by this processor");
  return false;
}

void UseWidestPath() {
  if (!SprCodecPathSetForTests(kBlitPathAvx2)) SprCodecPathSetForTests(kBlitPathSse2);
}

// Seconds per call, the best of several batches.
double Time(const std::function<void()> &f, int reps = 200) {
  double best = 1e9;
  for (int batch = 0; batch < 7; batch++) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++) f();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
    best = std::min(best, t);
  }
  return best;
}

void DecodeBench(benchmark::State &state, int kind, Picture picture, int path) {
  if (!UsePath(state, path)) return;
  const int w = 160, h = 200;
  const Bytes px = picture == kPictureDithered ? Dithered(w, h) : picture == kPictureOpaque ? Opaque(w, h) : Sprite(w, h, 1);
  const Bytes coded = SprEncode(kind, px.data(), px.size());
  uLongf zlen = compressBound((uLong)px.size());
  Bytes z(zlen);
  compress2(z.data(), &zlen, px.data(), (uLong)px.size(), Z_DEFAULT_COMPRESSION);
  z.resize(zlen);
  Bytes dest(px.size()), copy(px.size());
  const SprDecoder decode = SprDecoderTable[kind];

  for (auto _ : state) {
    decode(coded.data(), coded.size(), dest.data());
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  }
  if (dest != px) state.SkipWithError("decoded pixels differ");

  const double tCodec = Time([&] {
    decode(coded.data(), coded.size(), dest.data());
    benchmark::DoNotOptimize(dest.data());
    benchmark::ClobberMemory();
  });
  const double tMemcpy = Time([&] {
    std::memcpy(copy.data(), px.data(), px.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  });
  const double tInflate = Time([&] {
    uLongf n = (uLongf)copy.size();
    uncompress(copy.data(), &n, z.data(), (uLong)z.size());
    benchmark::DoNotOptimize(copy.data());
  });
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)px.size());
  state.counters["vs_memcpy"] = tMemcpy / tCodec;
  state.counters["vs_inflate"] = tInflate / tCodec;
  state.counters["coded_bytes"] = (double)coded.size();
  UseWidestPath();
}

// Every compressed sprite of one of the demo game's characters, each decoded
// in turn into the same buffer, beside memcpy of each image's decoded bytes
// from a copy and inflate of each image's pixels (compressed on their own).
void DemoSpritesBench(benchmark::State &state, const char *character, int codecPath) {
  if (!UsePath(state, codecPath)) return;
  const std::string path = std::string(KORVA_DEMO_GAME) + "/chars/" + character + "/" + character + ".sff";
  SprArchive *archive = SprArchiveLoad(path.c_str());
  if (!archive) {
    state.SkipWithError(("cannot read " + path).c_str());
    return;
  }
  struct Coded {
    const unsigned char *data;
    size_t length;
    SprDecoder decode;
    Bytes pixels;
    Bytes z;
  };
  std::vector<Coded> images;
  size_t total = 0, largest = 1;
  for (int slot = 0; slot < archive->images->capacity; slot++) {
    const SprImage *image = SprArchiveImage(archive, slot);
    if (!image || image->storageKind < kSprRle8 || image->storageKind > kSprLz5 || image->dataLength < 4) continue;
    Coded c{(const unsigned char *)image->data, (size_t)image->dataLength, SprDecoderTable[image->storageKind], {}, {}};
    c.pixels.resize(SprDecodedSize(c.data, c.length));
    c.decode(c.data, c.length, c.pixels.data());
    uLongf zlen = compressBound((uLong)c.pixels.size());
    c.z.resize(zlen);
    compress2(c.z.data(), &zlen, c.pixels.data(), (uLong)c.pixels.size(), Z_DEFAULT_COMPRESSION);
    c.z.resize(zlen);
    total += c.pixels.size();
    largest = std::max(largest, c.pixels.size());
    images.push_back(std::move(c));
  }
  if (images.empty()) state.SkipWithError("no compressed sprites");
  Bytes dest(largest);
  auto decodeAll = [&] {
    for (const Coded &c : images) {
      c.decode(c.data, c.length, dest.data());
      benchmark::DoNotOptimize(dest.data());
      benchmark::ClobberMemory();
    }
  };
  for (auto _ : state) decodeAll();
  const double tCodec = Time(decodeAll, 10);
  const double tMemcpy = Time([&] {
    for (const Coded &c : images) {
      std::memcpy(dest.data(), c.pixels.data(), c.pixels.size());
      benchmark::DoNotOptimize(dest.data());
      benchmark::ClobberMemory();
    }
  }, 10);
  const double tInflate = Time([&] {
    for (const Coded &c : images) {
      uLongf n = (uLongf)dest.size();
      uncompress(dest.data(), &n, c.z.data(), (uLong)c.z.size());
      benchmark::DoNotOptimize(dest.data());
    }
  }, 10);
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)total);
  state.counters["images"] = (double)images.size();
  state.counters["vs_memcpy"] = tMemcpy / tCodec;
  state.counters["vs_inflate"] = tInflate / tCodec;
  SprArchiveFree(archive);
  UseWidestPath();
}

void ArchiveReadBench(benchmark::State &state) {
  std::vector<SprFixImage> images;
  const int kinds[] = {kSprRle8, kSprRle5, kSprRaw, kSprRle8, kSprRle5};
  std::vector<Bytes> shapes;
  for (int i = 0; i < 8; i++) shapes.push_back(Sprite(48 + i * 4, 64 + i * 3, i));
  for (int i = 0; i < 2000; i++) {
    SprFixImage im;
    im.group = i / 20;
    im.number = i % 20;
    const Bytes &shape = shapes[(size_t)i % shapes.size()];
    im.width = 48 + (i % 8) * 4;
    im.height = 64 + (i % 8) * 3;
    im.pixels = shape;
    im.palette = i % 2;
    im.kind = i % 50 == 0 ? kSprLz5 : kinds[i % 5];
    images.push_back(im);
  }
  const Bytes file = SprWriteV2(images, SprModelPalettes());
  Bytes copy(file.size());
  auto read = [&] {
    KFstream *s = KFstreamOpenMemory(file.data(), file.size());
    SprArchive *a = SprArchiveRead(s);
    KFstreamClose(s);
    if (!a || a->images->count != 2000) std::abort();
    SprArchiveFree(a);
  };
  for (auto _ : state) read();
  double best = 1e9, bestCopy = 1e9;
  for (int batch = 0; batch < 5; batch++) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; i++) read();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 20);
    t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 20; i++) {
      std::memcpy(copy.data(), file.data(), file.size());
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
    }
    bestCopy = std::min(bestCopy, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 20);
  }
  state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)file.size());
  state.counters["vs_memcpy"] = bestCopy / best;
  state.counters["file_bytes"] = (double)file.size();
}

// A 16 x 16 draw of an RLE8 sprite whose pixels the decode cache holds, with
// that image alone in the cache and with 1,000 other images cached before it.
// draw_1000_vs_1: time per draw with the 1,000 divided by time with one alone.
void DecodeCacheHitBench(benchmark::State &state) {
  constexpr int kSide = 16, kOthers = 1000;
  if (!PalGlobal) PalGlobalEffectCreate();
  if (!VideoSineTable) VideoBuildSineTable();
  SprArchive *target = ScreenTargetCreate(320, 240);
  ScreenTargetSelect(target);
  PalColour cols[256];
  for (int i = 0; i < 256; i++) cols[i] = {(uint8_t)(i * 37), (uint8_t)(i * 91), (uint8_t)(i * 53), 0};
  SprArchive *sprites = SprArchiveCreate(kOthers + 1, 1);
  PalRecord pal;
  PalInit(&pal, 256, cols, 1);
  SprArchiveAddPal(sprites, &pal, 1, 1);
  std::vector<Bytes> coded;
  for (int i = 0; i <= kOthers; i++) {
    Bytes px = Sprite(kSide, kSide, i);
    px[0] = (uint8_t)i;  // every image's data its own
    coded.push_back(Rle8Encode(px.data(), px.size()));
  }
  for (int i = 0; i <= kOthers; i++) {
    SprImage image{};
    image.width = image.height = kSide;
    image.bitsPerPixel = 8;
    image.colourCount = 256;
    image.storageKind = kSprRle8;
    image.data = coded[(size_t)i].data();
    image.dataLength = (int32_t)coded[(size_t)i].size();
    image.palSlot = 0;
    SprImageBuildRows(&image);
    SprArchiveAddImage(sprites, &image, 0, i);
  }
  Pool *saved = SprDecodePool;
  auto timeDraws = [&](int cachedBefore) {
    SprDecodePool = PoolCreate(8u << 20);
    for (int i = 0; i < cachedBefore; i++) BlitDrawNormal(sprites, i + 1, 40, 40);
    BlitDrawNormal(sprites, 0, 40, 40);  // decoded last: its block lies after all the others
    int cached = 0;
    for (unsigned char *p = SprDecodePool->buffer;;) {
      PoolBlock b;
      std::memcpy(&b, p, sizeof b);
      if (b.size == 0) break;
      cached += b.ownerKey != 0;
      p += b.size;
    }
    if (cached != cachedBefore + 1) state.SkipWithError("the images did not all stay cached");
    const double t = Time([&] { BlitDrawNormal(sprites, 0, 40, 40); });
    PoolFree(SprDecodePool);
    return t;
  };
  SprDecodePool = PoolCreate(8u << 20);
  for (auto _ : state) BlitDrawNormal(sprites, 0, 40, 40);
  PoolFree(SprDecodePool);
  const double alone = timeDraws(0), among = timeDraws(kOthers);
  SprDecodePool = saved;
  state.counters["ns_alone"] = alone * 1e9;
  state.counters["ns_among_1000"] = among * 1e9;
  state.counters["draw_1000_vs_1"] = among / alone;
  SprArchiveFree(sprites);
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
}

// count RLE8 images of side x side pixels, each with data of its own.
std::vector<Bytes> CodedImages(int side, int count) {
  std::vector<Bytes> coded;
  for (int i = 0; i < count; i++) {
    Bytes px = Sprite(side, side, i);
    px[0] = (uint8_t)i;
    coded.push_back(Rle8Encode(px.data(), px.size()));
  }
  return coded;
}

// The image's pixels through the decode cache.
void RequestCached(const Bytes &c) {
  unsigned char *out = nullptr;
  if (!SprDecodeCached(c.data(), kSprRle8, c.size(), &out)) std::abort();
  benchmark::DoNotOptimize(out);
}

// The decode cache's miss and fill with 0, 1,000, 9,000 and 10,000 images of
// 16 x 16 pixels cached in a pool with room for all: a miss is a request for
// an image not cached and its drop again (so that the count stays), a fill
// adds 1,000 images after those cached. Then misses in pools just full with
// 1,000 and 10,000 images, where each miss evicts. Counters: nanoseconds per
// miss, per image filled and per evicting miss, each as a ratio to the same
// with none cached (or with 1,000 when evicting), and the decoder alone on
// one image (the least a miss can cost).
void DecodeCacheMissBench(benchmark::State &state) {
  constexpr int kSide = 16, kFill = 1000, kMost = 10000, kFresh = 64;
  const int counts[] = {0, 1000, 9000, 10000};
  const std::vector<Bytes> coded = CodedImages(kSide, kMost + kFill + kFresh);
  auto request = [&](int i) { RequestCached(coded[(size_t)i]); };
  const uint32_t blockBytes = kPoolHeader + kSide * kSide;
  Pool *saved = SprDecodePool;
  // A pool of `room` blocks holding the first `cached` images.
  auto makePool = [&](int cached, uint32_t roomBlocks) {
    SprDecodePool = PoolCreate(roomBlocks * blockBytes + kPoolHeader);
    for (int i = 0; i < cached; i++) request(i);
  };
  const int freshFrom = kMost + kFill;
  auto timeMiss = [&](int cached, uint32_t roomBlocks) {
    makePool(cached, roomBlocks);
    int next = 0;
    const double t = Time([&] {
      const int i = freshFrom + next++ % kFresh;
      request(i);
      SprCacheDrop(coded[(size_t)i].data());
    }, 500);
    PoolFree(SprDecodePool);
    return t;
  };
  auto timeFill = [&](int cached) {
    double best = 1e9;
    for (int batch = 0; batch < 5; batch++) {
      makePool(cached, kMost + kFill + kFresh);
      const auto t0 = std::chrono::steady_clock::now();
      for (int i = 0; i < kFill; i++) request(kMost + i);
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / kFill);
      PoolFree(SprDecodePool);
    }
    return best;
  };
  makePool(0, kMost + kFill + kFresh);
  int spin = 0;
  for (auto _ : state) {
    const int i = freshFrom + spin++ % kFresh;
    request(i);
    SprCacheDrop(coded[(size_t)i].data());
  }
  PoolFree(SprDecodePool);

  const uint32_t roomy = kMost + kFill + kFresh;
  double miss[4], fill[4];
  for (int k = 0; k < 4; k++) {
    miss[k] = timeMiss(counts[k], roomy);
    fill[k] = timeFill(counts[k]);
  }
  // A full pool: requests go round more images than it holds, so that each
  // misses and evicts the one used longest ago.
  auto timeEvict = [&](int cached) {
    makePool(cached, (uint32_t)cached);
    int next = cached;
    const double t = Time([&] { request(next++ % (cached + kFresh)); }, 500);
    PoolFree(SprDecodePool);
    return t;
  };
  const double evict1000 = timeEvict(1000), evict10000 = timeEvict(10000);
  SprDecodePool = saved;
  Bytes dest(kSide * kSide);
  const Bytes &one = coded[(size_t)freshFrom];
  const double decode = Time([&] {
    CodecRle8Decode(one.data(), one.size(), dest.data());
    benchmark::DoNotOptimize(dest.data());
  }, 500);
  for (int k = 0; k < 4; k++) {
    const std::string n = std::to_string(counts[k]);
    state.counters["miss_ns_" + n] = miss[k] * 1e9;
    state.counters["fill_ns_" + n] = fill[k] * 1e9;
    if (k) {
      state.counters["miss_" + n + "_vs_0"] = miss[k] / miss[0];
      state.counters["fill_" + n + "_vs_0"] = fill[k] / fill[0];
    }
  }
  state.counters["evict_ns_1000"] = evict1000 * 1e9;
  state.counters["evict_ns_10000"] = evict10000 * 1e9;
  state.counters["evict_10000_vs_1000"] = evict10000 / evict1000;
  state.counters["decode_ns"] = decode * 1e9;
}

// A cold miss: the first request for a new image with the core's own caches
// emptied beforehand (a walk over 8 MB, as drawing a frame between two first
// draws does), as the first draw of an image met for the first time finds them
// in a match.
// In a pool with room for all (0, 1,000, 9,000 and 10,000 images cached, the
// miss only adds) and in a pool just full (1,000 and 10,000 cached, the miss
// evicts). Counters: median nanoseconds per cold miss and each as a ratio to
// the same with none cached (or with 1,000 when evicting).
void DecodeCacheColdMissBench(benchmark::State &state) {
  constexpr int kSide = 16, kMost = 10000, kFresh = 64, kSamples = 301;
  const int counts[] = {0, 1000, 9000, 10000};
  const std::vector<Bytes> coded = CodedImages(kSide, kMost + kFresh);
  auto request = [&](int i) { RequestCached(coded[(size_t)i]); };
  std::vector<uint64_t> flush((size_t)(8u << 20) / sizeof(uint64_t), 1);
  uint64_t sink = 0;
  auto coldCaches = [&] {
    for (size_t i = 0; i < flush.size(); i += 8) sink += flush[i]++;
    benchmark::DoNotOptimize(sink);
  };
  const uint32_t blockBytes = kPoolHeader + kSide * kSide;
  Pool *saved = SprDecodePool;
  // Median time of a cold request for an image not cached; evicting or not,
  // the pool holds `cached` images before each.
  auto timeCold = [&](int cached, uint32_t roomBlocks, bool evicts) {
    SprDecodePool = PoolCreate(roomBlocks * blockBytes + kPoolHeader);
    for (int i = 0; i < cached; i++) request(i);
    std::vector<double> t;
    for (int n = 0; n < kSamples; n++) {
      const int fresh = evicts ? (cached + n) % (kMost + kFresh) : kMost + n % kFresh;
      coldCaches();
      const auto t0 = std::chrono::steady_clock::now();
      request(fresh);
      t.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
      if (!evicts) SprCacheDrop(coded[(size_t)fresh].data());
    }
    PoolFree(SprDecodePool);
    std::nth_element(t.begin(), t.begin() + kSamples / 2, t.end());
    return t[kSamples / 2];
  };
  for (auto _ : state) {
  }
  const uint32_t roomy = kMost + kFresh;
  double cold[4];
  for (int k = 0; k < 4; k++) cold[k] = timeCold(counts[k], roomy, false);
  const double full1000 = timeCold(1000, 1000, true), full10000 = timeCold(10000, 10000, true);
  SprDecodePool = saved;
  for (int k = 0; k < 4; k++) {
    const std::string n = std::to_string(counts[k]);
    state.counters["cold_ns_" + n] = cold[k] * 1e9;
    if (k) state.counters["cold_" + n + "_vs_0"] = cold[k] / cold[0];
  }
  state.counters["cold_full_ns_1000"] = full1000 * 1e9;
  state.counters["cold_full_ns_10000"] = full10000 * 1e9;
  state.counters["cold_full_10000_vs_1000"] = full10000 / full1000;
}

// The decoder rows, for each path.
const bool decodeRows = [] {
  const struct {
    const char *name;
    int kind;
    Picture picture;
  } pictures[] = {
      {"rle8", kSprRle8, kPictureSprite},           {"rle5", kSprRle5, kPictureSprite},
      {"lz5", kSprLz5, kPictureSprite},             {"rle8_dithered", kSprRle8, kPictureDithered},
      {"rle5_dithered", kSprRle5, kPictureDithered}, {"lz5_dithered", kSprLz5, kPictureDithered},
      {"rle8_opaque", kSprRle8, kPictureOpaque},     {"rle5_opaque", kSprRle5, kPictureOpaque},
      {"lz5_opaque", kSprLz5, kPictureOpaque},
  };
  const struct {
    const char *name;
    int path;
  } paths[] = {{"sse2", kBlitPathSse2}, {"avx2", kBlitPathAvx2}};
  for (const auto &p : paths) {
    for (const auto &c : pictures)
      benchmark::RegisterBenchmark((std::string("DecodeBench/") + c.name + "/" + p.name).c_str(), DecodeBench, c.kind,
                                   c.picture, p.path);
    for (const char *character : {"ember", "frost"})
      benchmark::RegisterBenchmark((std::string("DemoSpritesBench/demo_") + character + "/" + p.name).c_str(),
                                   DemoSpritesBench, character, p.path)
          ->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace

BENCHMARK(ArchiveReadBench)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeCacheHitBench);
BENCHMARK(DecodeCacheMissBench)->Iterations(20000);
BENCHMARK(DecodeCacheColdMissBench)->Iterations(1);

BENCHMARK_MAIN();
