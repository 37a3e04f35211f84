// The demo game's fight screen as the generator writes it: it loads without
// a complaint, every element shows a sprite, action or font that is there,
// every sound it names is in its sound archive, and the fight effects and
// common sounds hold what the demo characters name.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "tests/support/gamefolder.h"
#include "tests/support/motifwrite.h"
#include "tests/support/tempdir.h"

namespace {

struct DemoFightScope : GameFolderScope {
  DemoFightScope() {
    for (const char *folder : {"data", "font"})
      std::filesystem::copy(std::string(KORVA_DEMO_GAME) + "/" + folder, dir.File(folder),
                            std::filesystem::copy_options::recursive);
    EXPECT_TRUE(MotifFixtureGameStart());
  }
  ~DemoFightScope() { MotifFixtureGameEnd(); }
};

// Whether an action exists, runs for a finite time (unless it may hold its
// last picture) and shows only images of the archive.
::testing::AssertionResult ActionShows(AnimSet *anims, SprArchive *sprites, int number, bool holdsLast = false) {
  const AnimAction *action = anims ? (const AnimAction *)TableFindItem(anims->actions, 0, number) : nullptr;
  if (!action) return ::testing::AssertionFailure() << "no action " << number;
  if (action->totalTime <= 0 && !holdsLast)
    return ::testing::AssertionFailure() << "action " << number << " never ends";
  for (int i = 0; i < action->elementCount; i++) {
    const AnimElem *e = (const AnimElem *)TableFindItem(action->elements, 0, i);
    if (!e || !SprArchiveFindImage(sprites, e->group, e->number))
      return ::testing::AssertionFailure() << "action " << number << " element " << i << " shows no image";
  }
  return ::testing::AssertionSuccess();
}

// Whether an element that must show something shows what is loaded; the
// faces show the characters' own portraits and are only checked for a kind.
::testing::AssertionResult Shows(const ElemDef &e, const FightDef &f, bool portrait = false) {
  switch (e.kind) {
    case kElemSprite:
      if (portrait || SprArchiveFindImage(f.sprites, e.ref, e.subRef)) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "no sprite " << e.ref << "," << e.subRef;
    case kElemAnim: return ActionShows(f.anims, f.sprites, e.ref);
    case kElemText:
      if (e.ref >= 0 && e.ref <= 9 && f.fonts[e.ref]) return ::testing::AssertionSuccess();
      return ::testing::AssertionFailure() << "no font " << e.ref;
    default: return ::testing::AssertionFailure() << "shows nothing";
  }
}

// The (group, number) pairs of a sound archive, read from its headers (the
// samples themselves need the sound device to load).
std::set<std::pair<int, int>> SoundsOf(const std::string &path) {
  const std::string bytes = TestReadFile(path);
  const auto u32 = [&bytes](size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; i--) v = v << 8 | (uint8_t)bytes[at + (size_t)i];
    return v;
  };
  std::set<std::pair<int, int>> pairs;
  if (bytes.size() < 24) return pairs;
  size_t next = u32(20);
  for (uint32_t i = 0, count = u32(16); i < count && next + 16 <= bytes.size(); i++) {
    pairs.insert({(int)u32(next + 8), (int)u32(next + 12)});
    next = u32(next);
  }
  return pairs;
}

bool HasSound(const std::set<std::pair<int, int>> &sounds, const SndPair &pair) {
  return sounds.count({pair.group, pair.number}) > 0;
}

TEST(DemoFight, LoadsWithEveryElementShowingWhatItNames) {
  DemoFightScope s;
  ASSERT_EQ(FightDefLoad("data/fight.def"), 1) << GameErrorText();
  const std::string log = TestReadFile(s.dir.File("korva.log"));
  EXPECT_EQ(log.find("arning"), std::string::npos) << log;
  EXPECT_EQ(log.find("Can't"), std::string::npos) << log;
  const FightDef &f = Game->fightDef;

  // Bars of every play mode, their trails and backgrounds.
  struct BarSet {
    const char *name;
    const FightBarDef *bars;
    int count;
  };
  for (const BarSet &set : {BarSet{"single", f.lifebar, 2}, BarSet{"simul", f.simulLifebar, 4},
                            BarSet{"turns", f.turnsLifebar, 2}, BarSet{"power", f.powerbar, 2}}) {
    for (int p = 0; p < set.count; p++) {
      SCOPED_TRACE(std::string(set.name) + " bar p" + std::to_string(p + 1));
      EXPECT_TRUE(Shows(set.bars[p].bg[0], f));
      EXPECT_TRUE(Shows(set.bars[p].front, f));
      if (set.bars != f.powerbar) {
        EXPECT_TRUE(Shows(set.bars[p].mid, f));
      }
      EXPECT_NE(set.bars[p].rangeStart, set.bars[p].rangeEnd);
    }
  }
  for (int side = 0; side < 2; side++) EXPECT_TRUE(Shows(f.powerCounter[side], f));

  // Faces and names: two of each in single and turns play, four in simul.
  struct FaceSet {
    const FightFaceSet *faces;
    const FightNameSet *names;
    int count;
  };
  for (const FaceSet &set : {FaceSet{&f.face, &f.name, 2}, FaceSet{&f.simulFace, &f.simulName, 4},
                             FaceSet{&f.turnsFace, &f.turnsName, 2}}) {
    for (int p = 0; p < set.count; p++) {
      SCOPED_TRACE("face and name p" + std::to_string(p + 1));
      EXPECT_TRUE(Shows(set.faces->bg[p][0], f));
      EXPECT_TRUE(Shows(set.faces->face[p], f, true));
      EXPECT_TRUE(Shows(set.names->name[p], f));
    }
  }
  for (int side = 0; side < 2; side++) {
    SCOPED_TRACE("teammates of side " + std::to_string(side + 1));
    EXPECT_TRUE(Shows(f.teammate[side].bg[0], f));
    EXPECT_TRUE(Shows(f.teammate[side].face, f, true));
    EXPECT_TRUE(Shows(f.teammate[side].ko, f));
    EXPECT_NE(f.teammate[side].spacingX, 0);
  }

  // Timer, combo counters, the round's texts and banners, win icons.
  EXPECT_TRUE(Shows(f.time.bg, f));
  EXPECT_TRUE(Shows(f.time.counter, f));
  for (int side = 0; side < 2; side++) {
    EXPECT_TRUE(Shows(f.combo[side].counter, f));
    EXPECT_TRUE(Shows(f.combo[side].text, f));
  }
  const FightRoundDef &r = f.round;
  for (const ElemDef *e : {&r.roundDefault, &r.fightElem, &r.koElem, &r.dkoElem, &r.toElem, &r.winElem,
                           &r.win2Elem, &r.drawElem})
    EXPECT_TRUE(Shows(*e, f));
  // The texts shown mid-screen stay on the screen.
  for (const ElemDef *e : {&r.fightElem, &r.koElem, &r.dkoElem, &r.toElem, &r.winElem})
    EXPECT_TRUE(r.posX + e->offsetX > 0 && r.posX + e->offsetX < 320 && r.posY + e->offsetY > 0 &&
                r.posY + e->offsetY < 240);
  EXPECT_LT(r.roundTime + 2 + r.roundDefault.displayTime, r.introTime + 10) << "the round text ends near the fight";
  for (int side = 0; side < 2; side++) {
    EXPECT_TRUE(Shows(f.winIcon.bg0[side], f));
    EXPECT_TRUE(Shows(f.winIcon.counter[side], f));
    for (int kind = 0; kind < kWinIconKinds; kind++) EXPECT_TRUE(Shows(f.winIcon.icon[side][kind], f)) << kind;
  }
  EXPECT_GT(f.winIcon.useIconUpTo, 0);

  // Every sound the screen names is in its archive.
  const auto sounds = SoundsOf("data/fight.snd");
  std::vector<SndPair> named = {r.fightSnd, r.koSnd, r.dkoSnd, r.toSnd};
  for (int round = 1; round < kFightRoundElems; round++) named.push_back(r.roundSnd[round]);
  for (const SndPair &level : f.levelSnd)
    if (level.group != -1) named.push_back(level);
  EXPECT_GE(named.size(), 16u);
  for (const SndPair &pair : named) EXPECT_TRUE(HasSound(sounds, pair)) << pair.group << "," << pair.number;
}

// The sparks, dust and sounds the demo characters and the common states
// name by number (the list the character files are written against).
TEST(DemoFight, FightEffectsAndCommonSoundsHoldWhatCharactersName) {
  DemoFightScope s;
  ASSERT_EQ(FightDefLoad("data/fight.def"), 1) << GameErrorText();
  const FightDef &f = Game->fightDef;
  // Hit sparks light to special, guard sparks, the super flash, the dust;
  // the continue screen's countdown and its mirror, whose nought stays.
  for (int action : {0, 1, 2, 3, 40, 41, 100, 120}) EXPECT_TRUE(ActionShows(f.fightfxAnims, f.fightfxSprites, action));
  for (int action : {200, 201}) EXPECT_TRUE(ActionShows(f.fightfxAnims, f.fightfxSprites, action, true));
  const auto common = SoundsOf("data/common.snd");
  const SndPair kCommon[] = {{5, 0}, {5, 1}, {5, 2}, {5, 3}, {5, 4}, {6, 0},
                             {6, 1}, {7, 0}, {7, 1}, {20, 0}, {30, 0}, {30, 1}};
  for (const SndPair &pair : kCommon) EXPECT_TRUE(HasSound(common, pair)) << pair.group << "," << pair.number;
}

}  // namespace
