// Fixture writer for characters: a small complete character described by its
// texts, sprites, sounds and palette files, written as a folder or as a zip
// archive, for the tests, the fuzz targets and the demo-game generator. All
// of its content is made here.
#ifndef KORVA_TESTS_SUPPORT_CHARWRITE_H
#define KORVA_TESTS_SUPPORT_CHARWRITE_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/sound_fixtures.h"
#include "tests/support/sprwrite.h"

// One file of a character as it is stored: its name and its bytes.
struct CharFixtureFile {
  std::string name;
  std::string bytes;
};

// A character's files. CharFixtureMake fills every field for a character that
// loads; a test edits the texts (see CharFixtureSetKey and friends) or the
// lists before writing. The definition names the other files by the names
// below, so a renamed file needs its key changed too.
struct CharFixture {
  std::string defName, cnsName, stName, cmdName, airName, sffName, sndName;
  std::string def, cns, st, cmd, air;        // the texts
  int sffVersion = 2;                        // 2, 1 (PCX pictures), or 0 for no sprite file
  std::vector<SprFixImage> images;
  std::vector<SprFixPalette> palettes;       // version 2: keyed (group, number); version 1: one per picture
  std::vector<SndArchiveEntry> sounds;       // empty: no sound file is written
  std::vector<std::pair<std::string, std::vector<PalColour>>> acts;  // palette files, 256 colours each
  std::vector<CharFixtureFile> extra;        // further files as they stand (a common state file, a hint file...)
};

// A complete small character whose files are named after base ("tester.def",
// "tester.cns", ...): info with versions, one command, constants with two
// quotes, one statedef, two actions with boxes, three sprites (palettes (1,1)
// and (1,2) in the archive), one sound and the palette files pal1 and pal3.
CharFixture CharFixtureMake(const std::string &base = "tester");

// Writes each file into folder (its own folders made when missing). False
// when a write failed.
bool FixtureFilesWriteFolder(const std::vector<CharFixtureFile> &files, const std::string &folder);

// Every file of the character with its bytes, definition first.
std::vector<CharFixtureFile> CharFixtureFiles(const CharFixture &fixture);
// Writes the files into folder (made when missing). False when a write failed.
bool CharFixtureWriteFolder(const CharFixture &fixture, const std::string &folder);
// Writes the files as members of a new zip archive; memberName, when given,
// turns each file name into the name stored (to vary the case, say). False
// when the archive could not be written.
bool CharFixtureWriteZip(const CharFixture &fixture, const std::string &zipPath,
                         const std::function<std::string(const std::string &)> &memberName = {});

// A fresh game block for loading characters, as start-up leaves it: a
// 640 x 480 game, the engine's versions, the on-screen debug text ring and a
// sprite decode pool. False when it cannot be made. The end frees them.
bool CharFixtureGameStart();
void CharFixtureGameEnd();
// The block's player table of the root slots and helperSlots helper slots,
// every slot empty and none active, and an empty roster with room for
// rosterCapacity characters. The test frees them.
void CharFixtureMatchAlloc(int helperSlots, int rosterCapacity);
// Adds the character written into chars/<folder>/ of the game folder to the
// roster: its index.
int CharFixtureRosterAdd(const CharFixture &fixture, const std::string &folder);

// Text edits. A key line is one that starts with the key (case ignored)
// followed by a blank, a tab or '='.
// Sets the key in the group (case ignored, without brackets): its first line
// there is replaced, or a line is added at the group's end when it has none.
void CharFixtureSetKey(std::string &text, const std::string &group, const std::string &key,
                       const std::string &value);
// Removes every line of the key in the group.
void CharFixtureDropKey(std::string &text, const std::string &group, const std::string &key);
// Removes the group's header and lines.
void CharFixtureDropGroup(std::string &text, const std::string &group);

#endif
