// The demo game's motif names storyboards and tunes for its screens: each
// storyboard loads and starts in the engine (its sprites, fonts and tune), and
// each screen tune is a tracker module the generator wrote.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "tests/app/korva_process.h"

namespace {

// The value of key in group of the parsed system definition, or "".
std::string Value(TxtParse *text, const char *group, const char *key) {
  if (TxtParseFindGroup(text, group) < 0) return "";
  const char *value = TxtParseGetValue(text, key);
  return value ? value : "";
}

TEST(DemoMotif, EveryStoryboardItNamesLoadsAndStartsItsTune) {
  DemoGameCopy game;
  TxtParse *text = TxtParseLoadFile(game.File("data/system.def").c_str());
  ASSERT_NE(text, nullptr);
  const struct {
    const char *group, *key;
  } named[] = {{"Files", "logo.storyboard"},        {"Files", "intro.storyboard"},
               {"Continue Screen", "storyboard"},   {"Game Over Screen", "storyboard"},
               {"Default Ending", "storyboard"},    {"End Credits", "storyboard"}};
  std::vector<std::string> storyboards;
  for (const auto &n : named) storyboards.push_back(Value(text, n.group, n.key));
  std::vector<std::string> tunes;
  for (const char *key : {"title.bgm", "select.bgm", "vs.bgm", "victory.bgm"}) tunes.push_back(Value(text, "Music", key));
  TxtParseFree(text);

  // Each screen tune: a four-channel module (its tag at byte 1080).
  for (const std::string &tune : tunes) {
    SCOPED_TRACE(tune);
    ASSERT_FALSE(tune.empty());
    const std::string bytes = TestReadFile(game.File(tune));
    ASSERT_GT(bytes.size(), 1084u);
    EXPECT_EQ(bytes.substr(1080, 4), "M.K.");
  }

  // Each storyboard plays until Esc; a sprite, font or tune that fails shows in the log.
  const std::string script = game.temp.File("events.txt");
  { std::ofstream(script) << "wait Playing storyboard\n20 press esc\n"; }
  for (const std::string &storyboard : storyboards) {
    SCOPED_TRACE(storyboard);
    ASSERT_FALSE(storyboard.empty());
    KorvaResult run = KorvaRun(game.dir, {"-storyboard", storyboard},
                               {"SDL_AUDIODRIVER=dummy", "KORVA_EVENT_SCRIPT=" + script});
    EXPECT_EQ(run.code, 0) << run.err;
    const std::string log = game.Log();
    EXPECT_NE(log.find("Storyboard playback canceled by Esc\n"), std::string::npos) << log;
    EXPECT_EQ(log.find("Error"), std::string::npos) << log;
    EXPECT_EQ(log.find("Cannot play music"), std::string::npos) << log;
  }
}

// Key names, hints and menu texts use the whole printable range: each of
// its characters has a glyph of its own in both built-in fonts, so no name
// is drawn short or measured wrong when right-aligned.
TEST(DemoMotif, BuiltInFontsHaveAGlyphForEveryPrintableCharacter) {
  DemoGameCopy game;
  for (const char *file : {"font/f-4x6.def", "font/f-6x9.def"}) {
    SCOPED_TRACE(file);
    Font *font = FontLoadFile(game.File(file).c_str(), 0);
    ASSERT_NE(font, nullptr);
    std::string missing;
    for (int c = '!'; c <= '~'; c++)
      if (FontCharWidth(font, c) <= 0) missing += (char)c;
    EXPECT_EQ(missing, "");
    FontFree(font);
  }
}

}  // namespace
