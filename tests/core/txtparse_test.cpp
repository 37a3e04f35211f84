/*
 * Checks the parser for grouped key and value text files, along with the string helpers for
 * unquoting and field scanning. Most tests hand bytes to Parse, which reads them through a memory
 * stream, then select a group and query keys inside it; one test also loads the same bytes from a
 * file and expects equal lines. The selected group and the walk position live in the parse object,
 * so the order of calls within a test matters. The language setting is global and is read when a
 * text is parsed, so tests that depend on it set it before parsing.
 */
#include "lib/core/core.h"
#include "tests/support/tempdir.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

// Frees through TxtParseFree; unique_ptr skips the call for a null pointer, so a failed parse
// needs no special handling.
struct TxtDeleter {
  void operator()(TxtParse *t) const { TxtParseFree(t); }
};
using TxtPtr = std::unique_ptr<TxtParse, TxtDeleter>;

// The stream is closed before the result is used, so the parse must not depend on it afterwards.
// Tests that inspect rawLines pass mode 1.
TxtPtr Parse(const std::string &bytes, int mode = 0) {
  KFstream *s = KFstreamOpenMemory(bytes.data(), bytes.size());
  TxtPtr t(TxtParseRead(s, mode));
  KFstreamClose(s);
  return t;
}

// Looks in the currently selected group. The marker keeps a missing key apart from a key with an
// empty value, which a plain empty string would blur.
std::string Value(TxtParse *t, const char *key) {
  const char *v = TxtParseGetValue(t, key);
  return v ? v : "<absent>";
}

// Copies only the cleaned lines; the closing "[TPEnd]" entry at lines[lineCount] is left out.
std::vector<std::string> Lines(TxtParse *t) {
  return std::vector<std::string>(t->lines, t->lines + t->lineCount);
}

// Every construct of the format in one file, with Windows line ends.
std::string Fixture(const std::string &longValue) {
  // The parts that count later are the six headers, two of them equal, and the key placed before
  // the first header. The byte order mark in front is part of streamSize but not of the first
  // line.
  return "\xEF\xBB\xBF; made by hand\r\n"
         "loose = 1\r\n"
         "\r\n"
         "[Info]   ; header comment\r\n"
         "  name = \"Hero \\\"The\\\" One\"   ; shown name\r\n"
         "displayname=\"A;B\"\r\n"
         "\tauthor\t=\t Someone \t\r\n"
         "pal.defaults = 1,2, 3 ,4\r\n"
         "scale = 1.5, -2.25\r\n"
         "empty =\r\n"
         "long = " + longValue + "\r\n"
         "[ja.Info]\r\n"
         "name = \"\xE3\x83\x92\xE3\x83\xBC\xE3\x83\xAD\xE3\x83\xBC\"\r\n"
         "[Begin Action 200]\r\n"
         "Clsn2: 1\r\n"
         "[Begin Action 201] ; second\r\n"
         "[Files]\r\n"
         "sprite = Hero.SFF\r\n"
         "[Files]\r\n"
         "sprite = other.sff\r\n";
}

}  // namespace

TEST(TxtParse, ReadsEveryConstructFromMemoryAndFile) {
  std::string longValue(40000 - 7, 'v');  // "long = " + value: a 40,000-character line
  std::string bytes = Fixture(longValue);
  TestTempDir dir;
  std::string path = dir.Write("Hero.def", bytes);
  TxtPtr fromMemory = Parse(bytes);
  TxtPtr fromFile(TxtParseLoadFile(path.c_str()));
  for (TxtParse *t : {fromMemory.get(), fromFile.get()}) {
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->streamSize, (int)bytes.size());
    EXPECT_EQ(t->groupCount, 6);
    EXPECT_EQ(Value(t, "loose"), "1");  // lines before the first header
    ASSERT_GE(TxtParseFindGroup(t, "info"), 0);
    // The plain lookup returns the value as written, with quotes and backslashes.
    // TxtParseGetStringAlloc removes them in a copy that the caller must release with free.
    EXPECT_EQ(Value(t, "name"), "\"Hero \\\"The\\\" One\"");
    char *name = TxtParseGetStringAlloc(t, "name");
    EXPECT_STREQ(name, "Hero \"The\" One");
    std::free(name);
    EXPECT_EQ(Value(t, "displayname"), "\"A");  // the comment cut wins over quotes
    EXPECT_EQ(Value(t, "author"), "Someone");
    EXPECT_EQ(Value(t, "empty"), "");
    // The same key was found before a group was selected; now the search is confined to [Info].
    EXPECT_EQ(Value(t, "loose"), "<absent>");
    int pal[4] = {0, 0, 0, 0};
    EXPECT_EQ(TxtParseGetFormat(t, "pal.defaults", "%i,%i,%i,%i", &pal[0], &pal[1], &pal[2], &pal[3]), 3);
    EXPECT_EQ(pal[2], 3);
    EXPECT_EQ(pal[3], 0);  // "3 ," stops the scan: a blank before a comma
    float sx = 0, sy = 0;
    EXPECT_EQ(TxtParseGetFormat(t, "scale", "%f, %f", &sx, &sy), 2);
    EXPECT_EQ(sy, -2.25f);
    // The long line is one line: its value is what the first 4,095
    // characters hold, and the rest of it is no line of its own.
    EXPECT_EQ(Value(t, "long"), longValue.substr(0, 4095 - 7));
    int line = TxtParseFindKeyLine(t, "long");
    ASSERT_GE(line, 0);
    EXPECT_STREQ(t->lines[line + 1], "[ja.Info]");

    TxtParseSetLanguage(nullptr);
    // Counting matches the start of a header without regard to case, so it finds actions 200 and
    // 201. TxtParseFindGroupPlain wants the whole name, so "Begin Action" alone finds nothing.
    EXPECT_EQ(TxtParseCountGroups(t, "begin action "), 2);
    EXPECT_EQ(TxtParseFindGroupPlain(t, "Begin Action"), -1);
    ASSERT_GE(TxtParseFindGroupPlain(t, "files"), 0);
    EXPECT_EQ(Value(t, "sprite"), "Hero.SFF");  // the first of two equal headers
    // Moves on from the selected group to the second [Files] and selects it, which is why the next
    // lookup gives a different sprite. Past the last group the result is null.
    EXPECT_STREQ(TxtParseNextGroup(t), "[Files]");
    EXPECT_EQ(Value(t, "sprite"), "other.sff");
    EXPECT_EQ(TxtParseNextGroup(t), nullptr);
  }
  EXPECT_EQ(Lines(fromMemory.get()), Lines(fromFile.get()));
  EXPECT_STREQ(fromMemory->lines[fromMemory->lineCount], "[TPEnd]");
}

TEST(TxtParse, ByteOrderMarkIsSkipped) {
  std::string plain = "[A]\nx = 1\n";
  // The third text holds just two of the mark's three bytes; an incomplete mark is kept as
  // ordinary content.
  TxtPtr a = Parse(plain), b = Parse("\xEF\xBB\xBF" + plain), c = Parse("\xEF\xBB");
  EXPECT_EQ(Lines(a.get()), Lines(b.get()));
  ASSERT_TRUE(c);
  EXPECT_EQ(Lines(c.get()), std::vector<std::string>{"\xEF\xBB"});
  // An empty stream still gives a parse object, with no lines; only a null stream gives null.
  TxtPtr empty = Parse("");
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->lineCount, 0);
  EXPECT_EQ(TxtParseFirstLine(empty.get()), nullptr);
  EXPECT_EQ(TxtParseRead(nullptr, 0), nullptr);
}

TEST(TxtParse, KeyMatchRules) {
  // The key must be followed by a blank, a tab or an equals sign. "name 5" is therefore found but
  // has no value, while a bare "name" is not a key line. Byte C1 is 'A' with its top bit set, so
  // ignoring case must not make it match 'a'.
  const struct { const char *line; const char *value; } cases[] = {
      {"name=5", "5"}, {"NAME =5", "5"}, {"name\t=\t 5", "5"}, {"name 5", ""}, {"name", "<absent>"},
      {"names = 5", "<absent>"}, {"nam = 5", "<absent>"}, {"name = a = b", "a = b"},
      {"n\xC1me = 5", "<absent>"}};
  for (const auto &c : cases) {
    TxtPtr t = Parse(std::string("[G]\n") + c.line + "\n");
    TxtParseSelectGroup(t.get(), 0);
    EXPECT_EQ(Value(t.get(), "name"), c.value) << c.line;
  }
  // The longer key comes first and shares its beginning with the one sought, so a mere prefix
  // comparison would return "1,1".
  TxtPtr t = Parse("p1.cursor.startcell = 1,1\np1.cursor = 2\n");
  EXPECT_EQ(Value(t.get(), "p1.cursor"), "2");
}

TEST(TxtParse, RepeatedKeysAndLineWalk) {
  TxtPtr t = Parse("[Ext]\nkey = a\nother = x\nkey = b\n[broken\nkey = c\n[Last]\n");
  ASSERT_GE(TxtParseFindGroup(t.get(), "ext"), 0);
  EXPECT_EQ(Value(t.get(), "key"), "a");
  // Asking twice gives "a" twice: this lookup does not advance. TxtParseGetNextValue does, so the
  // group is rewound before the loop.
  EXPECT_EQ(Value(t.get(), "key"), "a");
  TxtParseRewindGroup(t.get());
  std::vector<std::string> got;
  while (const char *v = TxtParseGetNextValue(t.get(), "key")) got.push_back(v);
  EXPECT_EQ(got, (std::vector<std::string>{"a", "b"}));  // "[broken" ends the group
  std::vector<std::string> lines;
  for (const char *l = TxtParseFirstLine(t.get()); l; l = TxtParseNextLine(t.get())) lines.push_back(l);
  EXPECT_EQ(lines, (std::vector<std::string>{"key = a", "other = x", "key = b"}));
  // "[broken" closes [Ext] yet is not counted as a group, so "key = c" is out of reach.
  EXPECT_EQ(t->groupCount, 2);

  ASSERT_GE(TxtParseFindGroup(t.get(), "last"), 0);  // header as the very last line
  EXPECT_EQ(TxtParseFirstLine(t.get()), nullptr);
  EXPECT_EQ(Value(t.get(), "key"), "<absent>");
  EXPECT_EQ(TxtParseSelectGroup(t.get(), 2), -1);
  EXPECT_EQ(TxtParseSelectGroup(t.get(), -1), -1);
}

TEST(TxtParse, GroupCountRestoresOnlyTheGroupNumber) {
  TxtPtr t = Parse("[Begin Action 0]\na=1\n[Statedef 5]\n[begin action 1]\n[Begin]\n[Other]\nb=2\n");
  ASSERT_GE(TxtParseSelectGroup(t.get(), 1), 0);
  // The count has to look through the whole text, so it must put currentGroup back to 1; the next
  // step then reaches group 2. "[Begin]" is shorter than the prefix and is not counted.
  EXPECT_EQ(TxtParseCountGroups(t.get(), "begin action "), 2);
  EXPECT_EQ(t->currentGroup, 1);
  EXPECT_STREQ(TxtParseNextGroup(t.get()), "[begin action 1]");
  // Group -1 stands before the first one, so the loop meets the headers from the start, five in
  // all.
  t->currentGroup = -1;
  int n = 0;
  while (TxtParseNextGroup(t.get())) n++;
  EXPECT_EQ(n, 5);
}

TEST(TxtParse, LanguageQualifiedGroups) {
  std::string bytes = "[Select Info]\nrows = 1\n[ja.Select Info]\nrows = 2\n[Only]\nrows = 3\n";
  TxtParseSetLanguage("jap");  // only 3 characters are kept
  EXPECT_STREQ(TxtParseLanguage, "jap");
  TxtParseSetLanguage("ja");
  // The language is taken at parse time: it is reset right after, yet lookups in this object still
  // prefer [ja.Select Info]. [Only] has no such variant, so the unqualified group is used.
  TxtPtr ja = Parse(bytes);
  TxtParseSetLanguage(nullptr);
  TxtPtr none = Parse(bytes);
  ASSERT_GE(TxtParseFindGroup(ja.get(), "select info"), 0);
  EXPECT_EQ(Value(ja.get(), "rows"), "2");
  ASSERT_GE(TxtParseFindGroup(ja.get(), "Only"), 0);
  EXPECT_EQ(Value(ja.get(), "rows"), "3");
  ASSERT_GE(TxtParseFindGroup(none.get(), "select info"), 0);
  EXPECT_EQ(Value(none.get(), "rows"), "1");
  EXPECT_EQ(TxtParseFindGroupPlain(none.get(), std::string(300, 'x').c_str()), -1);

  // The code is cut to three characters. An empty one clears it and returns 0.
  EXPECT_EQ(LangSetCode("english"), 1);
  EXPECT_STREQ(LangCode, "eng");
  EXPECT_EQ(LangSetCode(""), 0);
  EXPECT_STREQ(LangCode, "");
}

TEST(TxtParse, LongLinesAreReadWhole) {
  // What lies past the first 4,095 characters of a line belongs to that line:
  // it is ignored by the lookups, kept in the raw line, and never read as a
  // line of its own, however it lines up with the reads.
  const std::string tail = "Depth = 7";
  // The first part is exactly size characters long, so the tail starts at that offset: just
  // before, at and just after the 4,095 limit, and at its twentieth multiple.
  for (size_t size : {4094u, 4095u, 4096u, 5000u, 4095u * 20}) {
    for (const char *end : {"\n", "\r\n", ""}) {
      std::string line = "; " + std::string(size - 2, 'c');
      std::string bytes = line + tail + end + "k = 1\n";  // the tail starts a read when size is a multiple of 4,095
      for (int mode : {0, 1}) {
        TxtPtr t = Parse(bytes, mode);
        ASSERT_TRUE(t) << size;
        EXPECT_EQ(Value(t.get(), "depth"), "<absent>") << size << " " << end;
        // Without a line end the next key is part of the long line too.
        EXPECT_EQ(Value(t.get(), "k"), *end ? "1" : "<absent>") << size;
        EXPECT_EQ(t->lineCount, *end ? 1 : 0) << size;  // the comment line is dropped
        if (mode == 1 && *end) {
          // With "\r\n" the raw lines are the long line with its carriage return, an empty line
          // left by the newline, and the key line.
          ASSERT_EQ(t->rawLines->rawCount, std::string(end) == "\r\n" ? 3 : 2);  // a carriage return ends a memory line
          EXPECT_EQ(t->rawLines->raw[0], std::string(end) == "\r\n" ? line + tail + "\r" : line + tail);
        }
      }
    }
  }
  // A long key line keeps its first 4,095 characters as the cleaned line.
  TxtPtr t = Parse("v = " + std::string(5000, 'x') + "\n");
  ASSERT_EQ(t->lineCount, 1);
  EXPECT_EQ(std::string(t->lines[0]).size(), 4095u);
}

TEST(TxtParse, NumbersClampAndStringsAreBounded) {
  std::string big(600, 'w');
  TxtPtr t = Parse("a = 12abc\nb = abc\nc = 99999999999\nd = -99999999999\ne = 1e99\nf = -1e400\ng = nan\n"
                   "h = " + big + "\nq = \"x\\ty\"\n");
  // The return value says that the key exists, not that its text is a number: "abc" gives 1 and
  // stores 0. Starting from -7 shows that the 0 was really written.
  const struct { const char *key; int want; } ints[] = {
      {"a", 12}, {"b", 0}, {"c", INT_MAX}, {"d", INT_MIN}};
  for (const auto &c : ints) {
    int v = -7;
    EXPECT_EQ(TxtParseGetInt(t.get(), c.key, &v), 1);
    EXPECT_EQ(v, c.want) << c.key;
  }
  const struct { const char *key; float want; } floats[] = {{"e", FLT_MAX}, {"f", -FLT_MAX}, {"g", 0.0f}, {"a", 12.0f}};
  for (const auto &c : floats) {
    float v = -7;
    EXPECT_EQ(TxtParseGetFloat(t.get(), c.key, &v), 1);
    EXPECT_EQ(v, c.want) << c.key;
  }
  // A missing key leaves the output alone, so callers can put a default there first.
  int untouched = 42;
  float fUntouched = 4.5f;
  char buf[512] = "keep";
  EXPECT_EQ(TxtParseGetInt(t.get(), "zz", &untouched), 0);
  EXPECT_EQ(TxtParseGetFloat(t.get(), "zz", &fUntouched), 0);
  EXPECT_EQ(TxtParseGetString(t.get(), "zz", buf), 0);
  EXPECT_EQ(TxtParseGetStringAlloc(t.get(), "zz"), nullptr);
  EXPECT_EQ(untouched, 42);
  EXPECT_EQ(fUntouched, 4.5f);
  EXPECT_STREQ(buf, "keep");
  // TxtParseGetString is not told the buffer size: it writes up to 511 characters and a
  // terminator, so callers must provide 512 bytes.
  EXPECT_EQ(TxtParseGetString(t.get(), "h", buf), 1);
  EXPECT_EQ(std::string(buf), big.substr(0, 511));
  EXPECT_EQ(TxtParseGetString(t.get(), "q", buf), 1);
  EXPECT_STREQ(buf, "\"x\\ty\"");  // quotes stay in the plain getters
}

TEST(TxtParse, CarriageReturnsEndLinesOfMemoryStreams) {
  TxtPtr t = Parse("[A]\rx = 1\ry = 2", 1);
  ASSERT_GE(TxtParseFindGroup(t.get(), "a"), 0);
  EXPECT_EQ(Value(t.get(), "y"), "2");
  EXPECT_EQ(t->rawLines->rawCount, 3);
  EXPECT_STREQ(t->rawLines->raw[1], "x = 1\r");
}

TEST(StrUnquote, Cases) {
  // An unknown escape such as \q vanishes entirely. Pairs are read from left to right, so a
  // doubled backslash before n gives a backslash and an n, not a newline. Text without both outer
  // quotes, including a single quote mark, is left as it was.
  const struct { const char *in; int result; const char *out; } cases[] = {
      {"\"a\\tb\\qc\"", 1, "a\tb" "c"}, {"\"", 0, "\""}, {"\"\"", 1, ""}, {"plain", 0, "plain"},
      {"\"open", 0, "\"open"}, {"\"x\\\"", 1, "x\""}, {"\"\\\\n\"", 1, "\\n"},
      {"\"\\a\\b\\f\\n\\r\\v\\'\\?\"", 1, "\a\b\f\n\r\v'?"}};
  for (const auto &c : cases) {
    // The change is made in place, so it needs a writable copy; the result is read as a C string
    // because the std::string keeps its old length.
    std::string s = c.in;
    EXPECT_EQ(StrUnquote(s.data()), c.result) << c.in;
    EXPECT_STREQ(s.c_str(), c.out) << c.in;
  }
}

TEST(StrScanFields, CommaListsAndConversions) {
  // Fields not reached keep their -1. %i reads decimal only, unlike the C library: "010" gives 10,
  // and "0x10" gives 0, stopping at the x. Values out of range are clamped.
  const struct { const char *in; int n, a, b; } pairs[] = {
      {"10, 20", 2, 10, 20}, {"10", 1, 10, -1}, {"10,", 1, 10, -1}, {"x,5", 0, -1, -1},
      {"10 , 20", 1, 10, -1}, {"", 0, -1, -1}, {"+7,-8", 2, 7, -8}, {"010,0x10", 2, 10, 0},
      {"-99999999999,99999999999", 2, INT_MIN, INT_MAX}};
  for (const auto &c : pairs) {
    int a = -1, b = -1;
    EXPECT_EQ(StrScanFields(c.in, "%i,%i", &a, &b), c.n) << c.in;
    EXPECT_EQ(a, c.a) << c.in;
    EXPECT_EQ(b, c.b) << c.in;
  }
  unsigned u = 0, o = 0, x = 0;
  long l = 0;
  unsigned long ul = 0;
  double d = 0;
  char ch = 0;
  EXPECT_EQ(StrScanFields("42 17 0x1F 9000000000 9 2.5e300 Z", "%u %o %x %ld %lu %lg %c", &u, &o, &x, &l, &ul, &d, &ch), 7);
  EXPECT_EQ(u, 42u);
  EXPECT_EQ(o, 15u);
  EXPECT_EQ(x, 31u);
  EXPECT_EQ(l, 9000000000L);
  EXPECT_EQ(ul, 9ul);
  EXPECT_EQ(d, 2.5e300);
  EXPECT_EQ(ch, 'Z');
  // A negative number for %u becomes 0 instead of wrapping round to a huge value.
  EXPECT_EQ(StrScanFields("-5,99999999999", "%u,%u", &u, &x), 2);
  EXPECT_EQ(u, 0u);
  EXPECT_EQ(x, UINT_MAX);

  // Words go into a buffer of a given capacity and are cut to fit.
  char word[6] = "", next[16] = "";
  // Unlike in the C library, %s takes two arguments, the buffer and its size. Six bytes hold
  // "overl" and the terminator; the rest of the word is skipped, so the second field starts at
  // "next".
  EXPECT_EQ(StrScanFields("  overlong next", "%s %s", word, sizeof word, next, sizeof next), 2);
  EXPECT_STREQ(word, "overl");
  EXPECT_STREQ(next, "next");
  float f1 = 0, f2 = 0, f3 = 0;
  EXPECT_EQ(StrScanFields("1.5, 2 ,3", "%f, %f, %f", &f1, &f2, &f3), 2);
  EXPECT_EQ(f2, 2.0f);
  // An unknown conversion ends the scan with nothing stored, and an empty format likewise counts 0
  // fields.
  EXPECT_EQ(StrScanFields("1", "%q", &f1), 0);
  EXPECT_EQ(StrScanFields("1", "", &f1), 0);
}
