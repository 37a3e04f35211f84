// Numbers of the motif at the ends of the int range: the engine in a copy of
// the demo game with one such number shows the title, picks a character on
// the select screen, passes the versus screen into the fight and ends
// cleanly at a close request. The sanitizer build stops the run at any
// arithmetic such a number would carry past the int range.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "tests/app/korva_process.h"

namespace {

struct NumberCase {
  const char *name;
  const char *group;  // of the system definition
  const char *key;
  const char *value;
};

const NumberCase kCases[] = {
    {"TitleMenuPos", "Title Info", "menu.pos", "2147483647,2147483647"},
    {"TitleItemSpacing", "Title Info", "menu.item.spacing", "-2147483648,-2147483648"},
    {"TitleMargins", "Title Info", "menu.window.margins.y", "2147483647,2147483647"},
    {"TitleVisibleItems", "Title Info", "menu.window.visibleitems", "2147483647"},
    {"TitleBoxCursor", "Title Info", "menu.boxcursor.coords", "2147483647,2147483647,2147483647,2147483647"},
    {"SelectPos", "Select Info", "pos", "-2147483648,-2147483648"},
    {"SelectCellSize", "Select Info", "cell.size", "2147483647,2147483647"},
    {"SelectCellSpacing", "Select Info", "cell.spacing", "-2147483648"},
    {"SelectPortraitOffset", "Select Info", "portrait.offset", "2147483647,2147483647"},
    {"SelectNameSpacing", "Select Info", "p1.name.spacing", "2147483647,2147483647"},
};

void PrintTo(const NumberCase &c, std::ostream *out) { *out << c.name; }

class ContentNumbers : public ::testing::TestWithParam<NumberCase> {};

TEST_P(ContentNumbers, TheMenusIntoAFightRunAndEndCleanly) {
  const NumberCase &c = GetParam();
  TestGame game;
  std::string text = TestReadFile(game.File("data/system.def"));
  SetKey(text, c.group, c.key, c.value);
  std::ofstream(game.File("data/system.def"), std::ios::binary) << text;
  KorvaResult run = game.Run({}, "wait Entering character select.\n30 press enter\n100 press ,\n160 press ,\n"
                                 "wait Start of game loop\n60 quit\n");
  EXPECT_EQ(run.code, 0) << run.err;
  EXPECT_EQ(run.err.find("runtime error"), std::string::npos) << run.err;
  EXPECT_EQ(MissingInOrder(game.Log(), {"Entering character select.", "Start of game loop", "End of game loop",
                                        "Successful program termination."}),
            "");
}

INSTANTIATE_TEST_SUITE_P(Frontend, ContentNumbers, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NumberCase> &info) { return std::string(info.param.name); });

}  // namespace
