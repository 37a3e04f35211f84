// Speed of the pixel decoders and of reading a large version 2 archive.
// Each decoder is timed beside memcpy of the decoded bytes and zlib's inflate
// of the same pixels, the archive read beside memcpy of the file; the counters
// are throughput ratios (above 1: faster than the reference).
#include "lib/gfx/gfx.h"
#include "tests/support/sprwrite.h"

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <functional>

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

// Seconds per call, the best of several batches.
double Time(const std::function<void()> &f) {
  double best = 1e9;
  for (int batch = 0; batch < 7; batch++) {
    const int reps = 200;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < reps; i++) f();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
    best = std::min(best, t);
  }
  return best;
}

void DecodeBench(benchmark::State &state, int kind) {
  const int w = 160, h = 200;
  const Bytes px = Sprite(w, h, 1);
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

}  // namespace

BENCHMARK_CAPTURE(DecodeBench, rle8, kSprRle8);
BENCHMARK_CAPTURE(DecodeBench, rle5, kSprRle5);
BENCHMARK_CAPTURE(DecodeBench, lz5, kSprLz5);
BENCHMARK(ArchiveReadBench)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
