// Fixture writer for motifs: a small complete motif (system definition with
// its screen groups, backgrounds and animations, a fight screen definition
// with its fourteen groups, a select definition) and the archives, fonts and
// sounds they name, written into a folder for the tests, the fuzz targets and
// the demo-game generator. All of its content is made here.
#ifndef KORVA_TESTS_SUPPORT_MOTIFWRITE_H
#define KORVA_TESTS_SUPPORT_MOTIFWRITE_H

#include <string>
#include <vector>

#include "tests/support/charwrite.h"
#include "tests/support/sound_fixtures.h"
#include "tests/support/sprwrite.h"

// A sprite archive of the motif (version 2); written only when it has images.
struct MotifFixtureSprites {
  std::string name;
  std::vector<SprFixImage> images;
  std::vector<SprFixPalette> palettes;
};

// A sound archive of the motif; written only when it has sounds.
struct MotifFixtureSounds {
  std::string name;
  std::vector<SndArchiveEntry> sounds;
};

// A motif's files. MotifFixtureMake fills every field for a motif that loads;
// a test edits the texts (with CharFixtureSetKey and friends) or the lists.
// A text left empty is not written, so a caller with texts of its own (the
// demo game) writes only the binary files.
struct MotifFixture {
  std::string systemName, fightName, selectName, fightfxAirName, fontName;
  std::string system, fight, select, fightfxAir;  // the texts
  MotifFixtureSprites systemSprites, fightSprites, fightfxSprites;
  MotifFixtureSounds systemSounds, fightSounds, commonSounds;
  std::vector<uint8_t> font;                      // a bitmap font (binary form); empty: none
  std::vector<CharFixtureFile> extra;             // further files as they stand
};

// The small motif: "system.def" (320 x 240, a 2 x 3 grid, every screen group,
// the five backgrounds over its own sprites and one action), "fight.def"
// (every group, one action, sprites, fight effects and sounds), "select.def"
// (an empty roster), the bitmap font "motif.fnt" in slots 0 and 1 of both.
MotifFixture MotifFixtureMake();

// Every file of the motif with its bytes, the texts first.
std::vector<CharFixtureFile> MotifFixtureFiles(const MotifFixture &fixture);
// Writes the files into folder (made when missing). False when a write failed.
bool MotifFixtureWriteFolder(const MotifFixture &fixture, const std::string &folder);

// A fresh game block for loading a motif, as start-up leaves it: a 640 x 480
// game and video, the engine's versions, explod pools of 8 and 8 records,
// the motif named "data/system.def". False when it cannot be made. The end
// frees the motif, the fight screen and the block.
bool MotifFixtureGameStart();
void MotifFixtureGameEnd();

#endif
