// Writes the demo game into a game folder: copies the text sources of demo/
// (configuration, motif, select and fight definitions, fight effects, the
// logo storyboard, the characters' texts) and adds the binary files made
// here: the motif's sprite and sound archives, the logo's emblem, chime and
// tune, the stage's sprites, the characters' sprites, sounds and palettes.
// The built-in fonts come from fontgen.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "tests/support/demoart.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/sprwrite.h"

namespace fs = std::filesystem;

namespace {

bool Fail(const std::string &what) {
  fprintf(stderr, "demogen: %s\n", what.c_str());
  return false;
}

// The configuration file holds the user's options once the engine has run:
// a rebuild never replaces it.
const fs::path kUserConfig = "data/korva.cfg";

// Copies every file below source into target, keeping the folders; the
// configuration file only when the game has none yet.
bool CopyTree(const fs::path &source, const fs::path &target) {
  std::error_code ec;
  for (fs::recursive_directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
    fs::path to = target / fs::relative(it->path(), source, ec);
    if (ec) break;
    if (it->is_directory(ec)) {
      fs::create_directories(to, ec);
    } else if (it->is_regular_file(ec)) {
      if (fs::relative(it->path(), source, ec) == kUserConfig && fs::exists(to, ec)) continue;
      fs::create_directories(to.parent_path(), ec);
      if (!ec) fs::copy_file(it->path(), to, fs::copy_options::overwrite_existing, ec);
    }
    if (ec) return Fail("cannot copy " + it->path().string() + ": " + ec.message());
  }
  if (ec) return Fail("cannot read " + source.string() + ": " + ec.message());
  return true;
}

bool Write(const fs::path &path, const Bytes &bytes) {
  std::error_code ec;
  fs::create_directories(path.parent_path(), ec);
  if (ec || !BytesWriteFile(path.string(), bytes)) return Fail("cannot write " + path.string());
  return true;
}

// The emblem as image 0,0 of a version 2 archive.
Bytes EmblemArchive() {
  DemoLogo logo = DemoLogoMake();
  SprFixPalette palette;
  palette.colours = logo.palette;
  SprFixImage image;
  image.width = image.height = kDemoLogoSize;
  image.pixels = logo.pixels;
  image.palette = 0;
  image.kind = kSprRle8;
  return SprWriteV2({image}, {palette});
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 3) {
    fprintf(stderr, "usage: demogen DEMO-SOURCE-FOLDER GAME-FOLDER\n");
    return 2;
  }
  const fs::path source = argv[1], game = argv[2];
  if (!CopyTree(source, game)) return 1;

  const int rate = 22050;
  Bytes chime = WavPcm16(rate, 1, DemoChimeSamples(rate));
  Bytes emblem = EmblemArchive();
  bool ok = Write(game / "data/logo/logo.sff", emblem) &&
            Write(game / "data/logo/logo.snd", SndArchiveImage({{0, 0, chime}})) &&
            Write(game / "data/logo/logo.mod", DemoTuneModule());
  if (ok && !MotifFixtureWriteFolder(DemoMotifArt(), (game / "data").string())) ok = Fail("cannot write the motif");
  if (ok && !(Write(game / "stages/demo.sff", DemoStageArchive()) && Write(game / "stages/demo.mod", DemoStageModule())))
    ok = false;
  // The characters' texts came with demo/; their sprites, sounds and palette
  // files are drawn here.
  for (int variant = 0; ok && variant < 2; variant++) {
    const DemoCharArt art = DemoCharacterArt(variant);
    const fs::path folder = game / "chars" / art.name;
    ok = Write(folder / (art.name + ".sff"), SprWriteV2(art.images, art.palettes)) &&
         Write(folder / (art.name + ".snd"), SndArchiveImage(art.sounds));
    for (const auto &[file, colours] : art.acts) ok = ok && Write(folder / file, ActEncode(colours.data()));
  }
  return ok ? 0 : 1;
}
