// Screen elements read from the keys of one prefix: the kind each key set
// gives, the defaults, the presets a caller's record keeps when the prefix
// defines nothing, the wrap words and the ids.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "game/players/players.h"
#include "lib/gfx/gfx.h"

namespace {

struct TextFree {
  void operator()(TxtParse *t) const { TxtParseFree(t); }
};

// The element of prefix "e" in a group holding the lines.
ElemDef Read(const std::string &lines, ElemDef def = ElemDef{}) {
  const std::string text = "[G]\n" + lines;
  KFstream *stream = KFstreamOpenMemory(text.data(), text.size());
  std::unique_ptr<TxtParse, TextFree> parsed(TxtParseRead(stream, kTxtParsePlain));
  KFstreamClose(stream);
  EXPECT_TRUE(parsed);
  if (!parsed) return def;
  TxtParseFindGroup(parsed.get(), "G");
  EXPECT_EQ(ElemDefRead(&def, "e", parsed.get()), 1);
  return def;
}

TEST(ElemDef, TheKeysGiveTheKind) {
  struct Case {
    const char *lines;
    int kind, ref, subRef;
  };
  const Case cases[] = {
      {"e.spr = 5,6\n", kElemSprite, 5, 6},
      {"e.spr = 5,6\ne.anim = 30\ne.font = 1\n", kElemSprite, 5, 6},  // a sprite wins
      {"e.spr = 5\ne.anim = 30\n", kElemAnim, 30, 0},                 // one number is no sprite
      {"e.spr = 5\ne.font = 2,1\n", kElemText, 2, 1},
      {"e.anim = 7\ne.font = 1\n", kElemAnim, 7, 0},
      {"e.font = 12\n", kElemText, 12, 0},                           // read as it stands
      {"e.offset = 3,4\ne.text = \"x\"\n", kElemNone, 0, 0},
      {"f.spr = 1,1\n", kElemNone, 0, 0},                             // another prefix
  };
  for (const Case &c : cases) {
    ElemDef e = Read(c.lines);
    EXPECT_EQ(e.kind, c.kind) << c.lines;
    EXPECT_EQ(e.ref, c.ref) << c.lines;
    EXPECT_EQ(e.subRef, c.subRef) << c.lines;
  }
}

TEST(ElemDef, EveryKeyAndItsDefault) {
  ElemDef t = Read(
      "e.font = 3,1,-1,10,20\ne.text = \"Round %i\"\ne.offset = 4,-5\ne.facing = -1\ne.vfacing = -1\n"
      "e.layerno = 2\ne.scale = 0.5,2\ne.window = 10,20,100,200\ne.textwrap = word\n");
  EXPECT_EQ(t.kind, kElemText);
  EXPECT_EQ(t.fontAlign, -1);
  EXPECT_EQ(t.colorR, 10);
  EXPECT_EQ(t.colorG, 20);
  EXPECT_EQ(t.colorB, 256);
  EXPECT_STREQ(t.text, "Round %i");
  EXPECT_EQ(t.displayTime, 1) << "without a display time a text lasts one frame";
  EXPECT_EQ(t.offsetX, 4);
  EXPECT_EQ(t.offsetY, -5);
  EXPECT_EQ(t.facing, -1);
  EXPECT_EQ(t.vFacing, -1);
  EXPECT_EQ(t.layerNo, 2);
  EXPECT_EQ(t.scaleX, 0.5f);
  EXPECT_EQ(t.scaleY, 2.0f);
  EXPECT_EQ(t.windowX1, 10);
  EXPECT_EQ(t.windowY1, 20);
  EXPECT_EQ(t.windowX2, 100);
  EXPECT_EQ(t.windowY2, 200);
  EXPECT_EQ(t.textWrap, kFontWrapWords);

  ElemDef a = Read("e.anim = 9\n");
  EXPECT_EQ(a.displayTime, kElemDisplayAnim) << "an animation lasts its action by default";
  EXPECT_EQ(a.scaleX, 1.0f);
  EXPECT_EQ(a.windowX1, -1);
  EXPECT_EQ(a.windowY2, -1);
  EXPECT_EQ(a.colorR, 256);
  EXPECT_EQ(Read("e.spr = 1,1\ne.displaytime = -2\n").displayTime, 1);
  EXPECT_EQ(Read("e.anim = 1\ne.displaytime = 40\n").displayTime, 40);

  // A text element without a text key shows nothing: its text is empty.
  ElemDef preset{};
  strcpy(preset.text, "Fight!");
  EXPECT_STREQ(Read("e.font = 0\n", preset).text, "");
  // Texts are cut to 63 characters.
  EXPECT_EQ(strlen(Read("e.font = 0\ne.text = " + std::string(80, 'x') + "\n").text), 63u);
}

TEST(ElemDef, WrapWords) {
  const struct {
    const char *value;
    int wrap;
  } cases[] = {{"word", 2}, {"w", 2}, {"char", 1}, {"Char", 1}, {"no", 0}, {"", 0}, {"yes", 2}};
  for (const auto &c : cases)
    EXPECT_EQ(Read(std::string("e.font = 0\ne.textwrap = ") + c.value + "\n").textWrap, c.wrap) << c.value;
}

// A prefix that defines nothing keeps what its owner put into the record,
// past the defaults: the round texts preset their text and place that way.
TEST(ElemDef, NothingDefinedKeepsTheOwnersPresets) {
  ElemDef preset{};
  strcpy(preset.text, "K.O");
  preset.offsetX = 320;
  preset.offsetY = 240;
  preset.displayTime = 7;
  ElemDef e = Read("e.offset = 1,2\ne.displaytime = 9\n", preset);
  EXPECT_EQ(e.kind, kElemNone);
  EXPECT_STREQ(e.text, "K.O");
  EXPECT_EQ(e.offsetX, 320);
  EXPECT_EQ(e.offsetY, 240);
  EXPECT_EQ(e.displayTime, 7);
  EXPECT_EQ(e.scaleX, 1.0f);
  // An animation keeps a preset offset that the file does not replace.
  ElemDef moved = Read("e.anim = 3\n", preset);
  EXPECT_EQ(moved.offsetX, 320);
}

TEST(ElemDef, EveryReadingTakesANewId) {
  ElemDef a = Read("e.spr = 1,1\n");
  ElemDef b = Read("e.spr = 1,1\n");
  ElemDef c = Read("");
  EXPECT_EQ(b.elemId, a.elemId + 1);
  EXPECT_EQ(c.elemId, b.elemId + 1);
  EXPECT_EQ(ElemDefNextId, c.elemId + 1);
  EXPECT_EQ(a.ownerId, 0);
}

}  // namespace
