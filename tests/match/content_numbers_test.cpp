// Numbers of the stage, the fight screen and a character at the ends of the
// int range, and speeds and shakes past it: a quick-versus run of the engine
// in a copy of the demo game with one such number loads, plays its ticks and
// ends cleanly. The sanitizer build stops the run at any arithmetic such a
// number would carry past the int range.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/app/korva_process.h"

namespace {

struct NumberCase {
  const char *name;
  const char *file;   // in the demo game
  const char *group;  // "" appends value to the file
  const char *key;
  const char *value;
};

constexpr const char *kStage = "stages/demo.def";
constexpr const char *kFight = "data/fight.def";
constexpr const char *kEmber = "chars/ember/ember.cns";

// A state every player runs each tick, with one controller.
#define EVERY_TICK(controller) "\n[Statedef -2]\n\n[State -2, test]\n" controller "\ntrigger1 = 1\n"

const NumberCase kCases[] = {
    {"CameraStartHigh", kStage, "Camera", "startx", "2147483647"},
    {"CameraStartLow", kStage, "Camera", "starty", "-2147483648"},
    {"CameraBoundLow", kStage, "Camera", "boundright", "-2147483648"},
    {"CameraTension", kStage, "Camera", "tension", "-2147483648"},
    {"PlayerStartLow", kStage, "PlayerInfo", "p1startx", "-2147483648"},
    {"PlayerStartHigh", kStage, "PlayerInfo", "p2startx", "2147483647"},
    {"PlayerStartFarRight", kStage, "PlayerInfo", "p1startx", "2147483647"},
    {"MusicVolume", kStage, "Music", "bgvolume", "2147483647"},
    {"LifebarPos", kFight, "Lifebar", "p1.pos", "2147483647,2147483647"},
    {"LifebarRange", kFight, "Lifebar", "p1.range.x", "-2147483648,-2147483648"},
    {"PowerbarPos", kFight, "Powerbar", "p1.pos", "-2147483648,-2147483648"},
    {"PowerbarRange", kFight, "Powerbar", "p1.range.x", "2147483647,2147483647"},
    {"ComboPos", kFight, "Combo", "pos", "-2147483648"},
    {"ComboStart", kFight, "Combo", "start.x", "-2147483648"},
    {"RoundTime", kFight, "Round", "round.time", "2147483647"},
    {"RoundSoundTime", kFight, "Round", "round.sndtime", "2147483647"},
    {"WalkSpeed", kEmber, "Velocity", "walk.fwd", "1e30"},
    {"ShakeAmplitude", kEmber, "", "", EVERY_TICK("type = EnvShake\ntime = 30\nampl = 2147483647\nfreq = 90")},
};

void PrintTo(const NumberCase &c, std::ostream *out) { *out << c.name; }

class ContentNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ContentNumbers, AQuickVersusRunPlaysItsTicksAndEndsCleanly) {
  const NumberCase &c = GetParam();
  TestGame game;
  std::string text = TestReadFile(game.File(c.file));
  if (c.group[0])
    SetKey(text, c.group, c.key, c.value);
  else
    text += c.value;
  std::ofstream(game.File(c.file), std::ios::binary) << text;
  KorvaResult run = game.Run({"ember", "frost", "-p1.ai", "1", "-p2.ai", "1", "-rounds", "1", "-limit", "300", "-s",
                              "demo"});
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
  EXPECT_EQ(MissingInOrder(game.Log(), {"Start of game loop", "End of game loop", "Successful program termination."}),
            "");
}

INSTANTIATE_TEST_SUITE_P(Match, ContentNumbers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NumberCase> &info) { return std::string(info.param.name); });

}  // namespace
