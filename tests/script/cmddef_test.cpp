// Command files: command strings into elements, names into labels, the
// per-command times and the load's failure messages.
#include "game/app/app.h"
#include "game/script/script.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

struct TxtDeleter {
  void operator()(TxtParse *t) const { TxtParseFree(t); }
};
using TxtPtr = std::unique_ptr<TxtParse, TxtDeleter>;

TxtPtr Parse(const std::string &bytes) {
  KFstream *s = KFstreamOpenMemory(bytes.data(), bytes.size());
  TxtPtr t(TxtParseRead(s, kTxtParsePlain));
  KFstreamClose(s);
  return t;
}

// One [Command] group.
std::string Group(const std::string &name, const std::string &command, const std::string &extra = "") {
  return "[Command]\nname = \"" + name + "\"\ncommand = " + command + "\n" + extra;
}

// A command file loaded into a set that is freed with the fixture.
struct Loaded {
  CmdSet set{};
  int ok = 0;
  explicit Loaded(const std::string &file) {
    TxtPtr text = Parse(file);
    ok = CmdSetLoad(text.get(), &set);
  }
  ~Loaded() { CmdSetFree(&set); }
  std::vector<int> Labels() const {
    std::vector<int> out;
    for (int i = 0; i < set.Count; i++) out.push_back(set.Defs[i].Label);
    return out;
  }
};

constexpr uint32_t kOwn[kCmdButtonLetters] = {kCmdKeyA, kCmdKeyB, kCmdKeyC, kCmdKeyX, kCmdKeyY, kCmdKeyZ, kCmdKeyS};
constexpr uint32_t R = kCmdKeyRelease, H = kCmdKeyHold, W = kCmdKeyFourWay;
constexpr uint32_t U = kCmdKeyUp, F = kCmdKeyForward, D = kCmdKeyDown, B = kCmdKeyBack;
constexpr int32_t G = kCmdElemNoGap;
constexpr uint32_t Held(uint32_t ticks) { return (ticks / 4) << kCmdHoldTimeShift; }

using Elems = std::vector<std::pair<uint32_t, int32_t>>;

std::optional<Elems> ParseString(const std::string &string) {
  CmdDef def{};
  if (!CmdParseString(string.c_str(), &def, kOwn)) return std::nullopt;
  Elems out;
  for (int i = 0; i < def.ElemCount; i++) out.push_back({def.Elems[i].Keys, def.Elems[i].Flags});
  std::free(def.Elems);
  return out;
}

std::string Repeat(const std::string &element, int n) {
  std::string s;
  for (int i = 0; i < n; i++) {
    if (i) s += ',';
    s += element;
  }
  return s;
}

TEST(CmdParseString, ElementsOfCommandStrings) {
  struct Case {
    std::string string;
    std::optional<Elems> elems;  // nullopt: the string fails
  };
  const Case cases[] = {
      {"~D, DF, F, x", Elems{{R | D, 0}, {D | F, 0}, {F, 0}, {kCmdKeyX, 0}}},
      {"UF,DB,UB, N", Elems{{U | F, 0}, {D | B, 0}, {U | B, 0}, {kCmdKeyNeutral, 0}}},
      // A repeated direction is tap, release, tap; buttons are not expanded.
      {"F, F", Elems{{F, 0}, {R | F, G}, {F, G}}},
      {"~F, ~F", Elems{{R | F, 0}, {R | F, G}, {R | F, G}}},
      {"a, a", Elems{{kCmdKeyA, 0}, {kCmdKeyA, 0}}},
      {"F, >F", Elems{{F, 0}, {R | F, G}, {F, G}}},
      {"D, >~D", Elems{{D, 0}, {R | D, G}}},
      // Prefixes in their fixed order.
      {"/$B", Elems{{H | W | B, 0}}},
      {"~30a", Elems{{R | kCmdKeyA | Held(30), 0}}},
      {"~$D", Elems{{R | W | D, 0}}},
      {"$~D", std::nullopt},
      {">/~$+F", Elems{{H | R | W | F, G}}},
      {"> F", std::nullopt},
      {"~ a", std::nullopt},
      // Keys joined by "+"; text after the keys is ignored.
      {"x+y", Elems{{kCmdKeyX | kCmdKeyY, 0}}},
      {"a+b+c, F+z", Elems{{kCmdKeyA | kCmdKeyB | kCmdKeyC, 0}, {F | kCmdKeyZ, 0}}},
      {"x + y", Elems{{kCmdKeyX, 0}}},
      {"x+", std::nullopt},
      {"BD", Elems{{B, 0}}},
      {"F1 then more, s", Elems{{F, 0}, {kCmdKeyS, 0}}},
      {"ab", Elems{{kCmdKeyA | kCmdKeyB, 0}}},  // a letter right after a button letter is a key too
      {"bd", std::nullopt},
      {"d", std::nullopt},
      {"X", std::nullopt},
      // Separators.
      {"", Elems{}},
      {"  F,", Elems{{F, 0}}},
      {",F", std::nullopt},
      {"F,,x", std::nullopt},
      {"F, ,x", std::nullopt},
      // A release hold time beyond its ten bits stays at their largest value.
      {"~4095a", Elems{{R | kCmdKeyA | (kCmdHoldTimeMax << kCmdHoldTimeShift), 0}}},
      {"~4096a", Elems{{R | kCmdKeyA | (kCmdHoldTimeMax << kCmdHoldTimeShift), 0}}},
      {"~99999999999999999999F", Elems{{R | F | (kCmdHoldTimeMax << kCmdHoldTimeShift), 0}}},
  };
  for (const Case &c : cases) EXPECT_EQ(ParseString(c.string), c.elems) << '"' << c.string << '"';
}

TEST(CmdParseString, AtMost256ElementsCountingExpansions) {
  EXPECT_EQ(ParseString(Repeat("a", 256))->size(), 256u);
  EXPECT_EQ(ParseString(Repeat("a", 257)), std::nullopt);
  EXPECT_EQ(ParseString(Repeat("F", 128))->size(), 255u);  // F, then >~F, >F for each repeat
  EXPECT_EQ(ParseString(Repeat("F", 129)), std::nullopt);

  // A failed parse leaves the command as it was.
  CmdDef def{};
  ASSERT_EQ(CmdParseString("x", &def, kOwn), 1);
  EXPECT_EQ(CmdParseString("x, d", &def, kOwn), 0);
  ASSERT_EQ(def.ElemCount, 1);
  EXPECT_EQ(def.Elems[0].Keys, (uint32_t)kCmdKeyX);
  std::free(def.Elems);
}

TEST(CmdSetLoad, LabelsByExactName) {
  Loaded l(Group("QCF_x", "~D, DF, F, x") + Group("QCF_x", "D, F, x") + Group("qcf_x", "x") +
           Group("recovery", "x+y") + Group("other", "a") + Group("recovery", "b") + Group("QCF_x", "c") +
           "[Statedef -1]\n[State -1, x]\ntype = Null\n");
  ASSERT_EQ(l.ok, 1);
  ASSERT_EQ(l.set.Count, 7);
  // Each "recovery" gets label 0 and still uses up a number.
  EXPECT_EQ(l.Labels(), (std::vector<int>{1, 1, 2, 0, 4, 0, 1}));
  EXPECT_EQ(l.set.LabelCount, 6);
  for (int i = 0; i < l.set.Count; i++)
    EXPECT_EQ(l.set.Defs[i].PassMask, l.set.Defs[i].Label == 0 ? kCmdPassRecovery : kCmdPassNormal) << i;
  EXPECT_STREQ(l.set.Names[2], "qcf_x");
  EXPECT_EQ(l.set.Defs[0].ElemCount, 4);

  CmdSetFreeNames(&l.set);
  EXPECT_EQ(l.set.Names, nullptr);
  EXPECT_EQ(l.set.Defs[3].ElemCount, 1);
}

TEST(CmdSetLoad, AtMost127LabelNumbers) {
  auto distinct = [](int from, int n) {
    std::string s;
    for (int i = from; i < from + n; i++) s += Group(std::string("c").append(std::to_string(i)), "a");
    return s;
  };
  const char kTooMany[] = "Player has too many commands. Only 128 unique commands labels allowed.";
  {
    Loaded l(distinct(0, 127) + Group("c5", "b") + Group("c126", "b"));
    ASSERT_EQ(l.ok, 1) << GameErrorText();
    EXPECT_EQ(l.set.Defs[126].Label, 127);
    EXPECT_EQ(l.set.Defs[128].Label, 127);
    EXPECT_EQ(l.set.LabelCount, 128);
  }
  {
    Loaded l(distinct(0, 127) + Group("c127", "a"));
    EXPECT_EQ(l.ok, 0);
    EXPECT_STREQ(GameErrorText(), kTooMany);
    EXPECT_EQ(l.set.Count, 0);
    EXPECT_EQ(l.set.Defs, nullptr);
  }
  {
    Loaded l(distinct(0, 126) + Group("recovery", "a") + Group("c126", "a"));
    EXPECT_EQ(l.ok, 0);
    EXPECT_STREQ(GameErrorText(), kTooMany);
  }
}

TEST(CmdSetLoad, FailureMessages) {
  const std::string good = Group("QCF", "x");
  struct Case {
    std::string file;
    const char *message;
  } cases[] = {
      {"", "Need at least 1 command"},
      {"[Defaults]\ncommand.time = 20\n[Statedef -1]\ntype = S\n", "Need at least 1 command"},
      {good + "[Command]\ncommand = x\n", "Command 2 missing name parameter"},
      {"[Command]\nname = QCF\ncommand = x\n", "Command 1 name not in quotes"},
      {"[Command]\nname = \"QCF\ncommand = x\n", "Command 1 name not in quotes"},
      {"[Command]\nname = \"\ncommand = x\n", "Command 1 name not in quotes"},
      {good + "[Command]\nname = \"DP\"\ntime = 5\n", "Command 2 \"DP\" missing command parameter"},
      {good + Group("DP", "F, D, bd"), "\nError in command: DP"},
  };
  for (const Case &c : cases) {
    TextCopy(GameErrorText(), kErrorTextSize, "stale text");
    Loaded l(c.file);
    EXPECT_EQ(l.ok, 0) << c.file;
    EXPECT_STREQ(GameErrorText(), c.message) << c.file;
    EXPECT_EQ(l.set.Count, 0);
    EXPECT_EQ(l.set.Defs, nullptr);
    EXPECT_EQ(l.set.Names, nullptr);
  }
  // A missing text (no command file) reads as a file without commands.
  CmdSet set{};
  EXPECT_EQ(CmdSetLoad(nullptr, &set), 0);
  EXPECT_STREQ(GameErrorText(), "Need at least 1 command");
}

TEST(CmdSetLoad, GroupsNamedCommandAnything) {
  Loaded l("[command]\nname=\"a\"\ncommand=a\n[Comm]\n[Commands x]\nname=\"b\"\ncommand=b\n[State -1]\n");
  ASSERT_EQ(l.ok, 1);
  EXPECT_EQ(l.set.Count, 2);
  EXPECT_STREQ(l.set.Names[1], "b");
}

TEST(CmdSetLoad, TimesAndBufferTimes) {
  struct Case {
    std::string defaults, extra;
    int time, bufferTime;
  } cases[] = {
      {"", "", 15, 1},
      {"[Defaults]\ncommand.time = 0\ncommand.buffer.time = 0\n", "", 1, 1},
      {"[Defaults]\ncommand.time = 40\ncommand.buffer.time = 99\n", "", 40, 30},
      {"[Defaults]\ncommand.buffer.time = 12\n", "time = -5\n", -5, 12},
      {"", "buffer.time = 45\n", 15, 30},
      // A buffer time below 1 would wrap in the one-byte label timer.
      {"", "buffer.time = -1\n", 15, 1},
      {"[Defaults]\ncommand.buffer.time = 9\n", "buffer.time = 0\n", 15, 1},
  };
  for (const Case &c : cases) {
    Loaded l(c.defaults + Group("x", "x", c.extra));
    ASSERT_EQ(l.ok, 1) << c.defaults << c.extra;
    EXPECT_EQ(l.set.Defs[0].Time, c.time) << c.defaults << c.extra;
    EXPECT_EQ(l.set.Defs[0].BufferTime, c.bufferTime) << c.defaults << c.extra;
  }
}

TEST(CmdSetLoad, RemapOfButtonLetters) {
  Loaded l("[Remap]\nx = X\na = c\ns = 1\n" + Group("all", "x, a+b, s, y"));
  ASSERT_EQ(l.ok, 1);
  const CmdDef &d = l.set.Defs[0];
  ASSERT_EQ(d.ElemCount, 4);
  EXPECT_EQ(d.Elems[0].Keys, (uint32_t)kCmdKeyNever);  // upper case disables the letter
  EXPECT_EQ(d.Elems[1].Keys, (uint32_t)(kCmdKeyC | kCmdKeyB));
  EXPECT_EQ(d.Elems[2].Keys, (uint32_t)kCmdKeyNever);
  EXPECT_EQ(d.Elems[3].Keys, (uint32_t)kCmdKeyY);  // not remapped: its own button
}

}  // namespace
