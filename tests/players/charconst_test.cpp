// Character constants: defaults in the character's own units at two
// coordinate spaces, copies of the jump speeds, pairs given in part, the held
// ranges and guarded factors, and the victory quotes.
#include <cstdlib>
#include <cstring>

#include "tests/players/players_fixture.h"

namespace {

// Each test builds a constants text in memory, starting from this minimal set, has it parsed and
// passed to CharDefLoadConstants, and compares entries of def.Const with expected numbers. No
// character file is read, so the helper Load supplies the coordinate space that the defaults are
// scaled to. The CharDef lives on the test's stack and Load wipes it on each call, so results do
// not carry over from one load to the next. Victory quotes are the exception to plain values: they
// are heap strings that the test has to free.
const char kRequired[] =
    "[Data]\nlife = 900\nattack = 90\ndefence = 110\nfall.defence_up = 50\nliedown.time = 50\nairjuggle = 12\n"
    "[Size]\nground.back = 14\nground.front = 15\nair.back = 11\nair.front = 13\n"
    "[Velocity]\njump.neu = 0.5, -8.5\njump.fwd = 2.5\njump.back = -2.25\njump.up = 0.25\njump.down = -0.75\n"
    "[Movement]\nyaccel = .45\nstand.friction = .8\ncrouch.friction = .75\n";

// Reads a constants text for a character of the given width in the 640-wide
// game of the scope. 1 or 0 as the reader returns; def is zero-filled first.
int Load(const std::string &text, float localWidth, CharDef *def) {
  // Zeroing also clears the Quotes pointers, which lets a test tell an absent quote (null) from an
  // empty one. A def that still holds quotes must go through FreeQuotes before it is loaded again,
  // or the strings are lost.
  std::memset(def, 0, sizeof *def);
  def->Coord.width = localWidth;
  // A width of 320 gives a scale of 2, and 640 gives 1. Width and both scales are set; the rest of
  // Coord stays zero.
  def->Coord.scaleX = def->Coord.scaleY = 640.0f / localWidth;
  KFstream *stream = KFstreamOpenMemory(text.data(), text.size());
  TxtParse *parsed = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  // The stream is already closed here and the parsed text is freed before the caller looks at def,
  // so whatever def holds, quotes included, must not point into either of them.
  int loaded = CharDefLoadConstants(parsed, def);
  TxtParseFree(parsed);
  return loaded;
}

// Walks the whole array rather than the first QuoteCount entries, because quotes can stand with
// gaps between them. Free accepts the null entries, and resetting each pointer makes a second call
// harmless.
void FreeQuotes(CharDef *def) {
  for (char *&quote : def->Quotes) {
    free(quote);
    quote = nullptr;
  }
}

// Splits a line such as "power = 5000" into the key "power" and the value "5000" and sets it in a
// copy of the required text. The line needs exactly one space on each side of the equals sign,
// since both searches depend on that spacing.
std::string With(const std::string &group, const std::string &line) {
  std::string text = kRequired;
  CharFixtureSetKey(text, group, line.substr(0, line.find(" =")), line.substr(line.find("= ") + 2));
  return text;
}

TEST(CharConst, TheTableNamesEveryConstantOnce) {
  for (int i = 0; i < kCharConstCount; ++i) {
    // The names are compared as strings below, so a null name has to end the test first.
    ASSERT_NE(TrigConstTable[i].name, nullptr) << i;
    for (int j = 0; j < i; ++j) EXPECT_STRNE(TrigConstTable[i].name, TrigConstTable[j].name) << i << " and " << j;
  }
  // Unique names alone would not notice a table shifted against its enumerators; these two entries
  // tie index and name together.
  EXPECT_STREQ(TrigConstTable[kConstDataFallDefenceMul].name, "data.fall.defence_mul");
  EXPECT_STREQ(TrigConstTable[kConstMoveDownFrictionThreshold].name, "movement.down.friction.threshold");
}

TEST(CharConst, OnlyTheRequiredKeysGiveTheDefaultsAndTheJumpCopies) {
  CharScope scope;
  CharDef def;
  ASSERT_EQ(Load(kRequired, 320, &def), 1) << scope.Error();
  const CharConst *c = def.Const;
  EXPECT_EQ(c[kConstDataPower].i, 3000);
  EXPECT_EQ(c[kConstDataKOEcho].i, 1);
  EXPECT_EQ(c[kConstDataIntPersistIndex].i, 60);
  EXPECT_EQ(c[kConstDataFloatPersistIndex].i, 40);
  // The required text has fall.defence_up = 50, and the factor is 100 / (100 + 50). The comparison
  // is exact, so the loader has to arrive at the same float.
  EXPECT_EQ(c[kConstDataFallDefenceMul].f, 100.0f / 150.0f);
  EXPECT_EQ(c[kConstSizeXScale].f, 1.0f);
  EXPECT_EQ(c[kConstSizeYScale].f, 1.0f);
  EXPECT_EQ(c[kConstVelAirRecoverMulX].f, 0.5f);
  EXPECT_EQ(c[kConstVelAirRecoverMulY].f, 0.2f);
  // Run jumps and air jumps start as the jump speeds; the run jump has no
  // height of its own unless given.
  const int copies[][2] = {
      {kConstVelAirJumpNeuX, kConstVelJumpNeuX},   {kConstVelAirJumpY, kConstVelJumpY},
      {kConstVelAirJumpFwdX, kConstVelJumpFwdX},   {kConstVelAirJumpBackX, kConstVelJumpBackX},
      {kConstVelAirJumpUpX, kConstVelJumpUpX},     {kConstVelAirJumpDownX, kConstVelJumpDownX},
      {kConstVelRunJumpFwdX, kConstVelJumpFwdX},   {kConstVelRunJumpBackX, kConstVelJumpBackX},
      {kConstVelRunJumpUpX, kConstVelJumpUpX},     {kConstVelRunJumpDownX, kConstVelJumpDownX},
  };
  // The required jump speeds all differ (0.5, 2.5, -2.25, 0.25, -0.75), so a copy taken from the
  // wrong direction shows up.
  for (const auto &copy : copies) EXPECT_EQ(c[copy[0]].f, c[copy[1]].f) << TrigConstTable[copy[0]].name;
  EXPECT_EQ(c[kConstVelJumpY].f, -8.5f);
  EXPECT_EQ(c[kConstVelJumpUpX].f, 0.25f);
  EXPECT_EQ(c[kConstVelRunJumpY].f, 0.0f);
  EXPECT_EQ(def.QuoteCount, 0);
}

// Lengths, speeds and accelerations double from the 320 column to the 640 column, so a default
// covers the same part of the screen in either space.
TEST(CharConst, ScaledDefaultsAreInTheCharactersOwnUnits) {
  CharScope scope;  // a 640-wide game
  struct Expect {
    int index;
    float at320, at640;
  };
  const Expect expects[] = {
      {kConstSizeAttackDist, 160, 320},       {kConstSizeProjAttackDist, 90, 180},
      {kConstSizeHeight, 60, 120},            {kConstSizeHeadPosX, -5, -10},
      {kConstSizeHeadPosY, -90, -180},        {kConstSizeMidPosY, -60, -120},
      {kConstSizeAttackZWidthBack, 4, 8},     {kConstVelGroundRecoverX, -0.15f, -0.3f},
      {kConstVelGroundRecoverY, -3.5f, -7},   {kConstVelAirRecoverAddY, -4.5f, -9},
      {kConstVelAirRecoverDown, 1.5f, 3},     {kConstMoveStandFrictionThreshold, 2, 4},
      {kConstMoveAirRecoverYAccel, 0.35f, 0.7f}, {kConstMoveDownFrictionThreshold, 0.05f, 0.1f},
      {kConstVelAirRecoverMulX, 0.5f, 0.5f},  // not a length: the same in any space
  };
  for (float width : {320.0f, 640.0f}) {
    SCOPED_TRACE(width);
    CharDef def;
    ASSERT_EQ(Load(kRequired, width, &def), 1) << scope.Error();
    for (const Expect &e : expects) {
      const float want = width == 320 ? e.at320 : e.at640;
      // The table's isFloat tells which member of the entry was filled; integers are converted so
      // that one comparison serves both kinds.
      const float got = TrigConstTable[e.index].isFloat ? def.Const[e.index].f : (float)def.Const[e.index].i;
      EXPECT_FLOAT_EQ(got, want) << TrigConstTable[e.index].name;
    }
    // A value written in the file is taken as it stands at both widths; the scaling applies to
    // defaults.
    EXPECT_EQ(def.Const[kConstMoveYAccel].f, 0.45f) << "required: never a default";
  }
}

// Covers the shapes a pair can take: first number alone, both numbers, and an empty first number
// before the comma.
TEST(CharConst, KeysOfTwoValuesSetWhatTheyGive) {
  CharScope scope;
  CharDef def;
  std::string text = kRequired;
  CharFixtureSetKey(text, "Size", "head.pos", "3");
  CharFixtureSetKey(text, "Size", "attack.z.width", "7, 9");
  CharFixtureSetKey(text, "Velocity", "run.back", "-4.5");
  CharFixtureSetKey(text, "Velocity", "runjump.fwd", "5, -2");
  CharFixtureSetKey(text, "Velocity", "airjump.neu", ", -6");
  ASSERT_EQ(Load(text, 320, &def), 1) << scope.Error();
  const CharConst *c = def.Const;
  EXPECT_EQ(c[kConstSizeHeadPosX].i, 3);
  EXPECT_EQ(c[kConstSizeHeadPosY].i, -90) << "the second number keeps its default";
  EXPECT_EQ(c[kConstSizeAttackZWidthFront].i, 7);
  EXPECT_EQ(c[kConstSizeAttackZWidthBack].i, 9);
  EXPECT_EQ(c[kConstVelRunBackX].f, -4.5f);
  EXPECT_EQ(c[kConstVelRunBackY].f, 0.0f);
  EXPECT_EQ(c[kConstVelRunJumpFwdX].f, 5.0f);
  // There is a single height for all run jumps, so the second number of runjump.fwd sets it for
  // the other directions as well.
  EXPECT_EQ(c[kConstVelRunJumpY].f, -2.0f);
  EXPECT_EQ(c[kConstVelAirJumpNeuX].f, 0.5f) << "a pair without its first number keeps the copied x";
  EXPECT_EQ(c[kConstVelAirJumpY].f, -6.0f);
}

TEST(CharConst, RangesAndFactorsAreHeldWhereLaterArithmeticNeedsThem) {
  struct Case {
    const char *group, *line;
    int index;
    float want;
  };
  // The factor is 100 / (100 + fall.defence_up) with the key held at -99 or above: -50 gives 100 /
  // 50 = 2, while -100 and -250 both give 100 / 1 = 100. Without that limit, -100 would divide by
  // zero. The persist indexes are held to 0..60 and 0..40, and defence to at least 1.
  const Case cases[] = {
      {"Data", "IntPersistIndex = 75", kConstDataIntPersistIndex, 60},
      {"Data", "IntPersistIndex = -1", kConstDataIntPersistIndex, 0},
      {"Data", "IntPersistIndex = 12", kConstDataIntPersistIndex, 12},
      {"Data", "FloatPersistIndex = -3", kConstDataFloatPersistIndex, 0},
      {"Data", "FloatPersistIndex = 41", kConstDataFloatPersistIndex, 40},
      {"Data", "fall.defence_up = 0", kConstDataFallDefenceMul, 1.0f},
      {"Data", "fall.defence_up = -100", kConstDataFallDefenceMul, 100.0f},  // counts as -99
      {"Data", "fall.defence_up = -250", kConstDataFallDefenceMul, 100.0f},
      {"Data", "fall.defence_up = -50", kConstDataFallDefenceMul, 2.0f},
      {"Data", "defence = 0", kConstDataDefence, 1},
      {"Data", "defence = -40", kConstDataDefence, 1},
      {"Data", "defence = 1", kConstDataDefence, 1},
      {"Data", "power = 5000", kConstDataPower, 5000},
      {"Data", "life = many", kConstDataLife, 0},  // not a number: 0
  };
  CharScope scope;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.line);
    CharDef def;
    ASSERT_EQ(Load(With(c.group, c.line), 320, &def), 1) << scope.Error();
    const float got = TrigConstTable[c.index].isFloat ? def.Const[c.index].f : (float)def.Const[c.index].i;
    EXPECT_EQ(got, c.want);
  }
}

TEST(CharConst, VictoryQuotesAreCountedWhereTheyStand) {
  CharScope scope;
  CharDef def;
  // Slots run from 0 to 99, so victory100 has no place and is not counted. The count is the number
  // of quotes present, 4 here, and not the highest index plus one, which would be 8.
  std::string text = std::string(kRequired) +
                     "[Quotes]\nvictory0 = \"First\"\nvictory1 = Second\nvictory2 = \"\"\nvictory7 = \"Eighth\"\n"
                     "victory100 = \"Beyond the last\"\n";
  ASSERT_EQ(Load(text, 320, &def), 1) << scope.Error();
  EXPECT_EQ(def.QuoteCount, 4);
  ASSERT_NE(def.Quotes[0], nullptr);
  EXPECT_STREQ(def.Quotes[0], "First");
  EXPECT_STREQ(def.Quotes[1], "Second");
  EXPECT_STREQ(def.Quotes[2], "") << "an empty quote is present";
  EXPECT_STREQ(def.Quotes[7], "Eighth");
  for (int i : {3, 4, 5, 6, 8, 99}) EXPECT_EQ(def.Quotes[i], nullptr) << i;
  FreeQuotes(&def);
}

}  // namespace
