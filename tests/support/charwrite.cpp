/*
 * Builds a small character in memory, turns it into a list of named byte strings and writes that
 * list as a folder or a zip archive; it also sets up the global game block that loading a
 * character needs. Both writers take their list from CharFixtureFiles, so they store the same
 * contents. The text editors split a text into lines, find a group's range and join the lines
 * again. For the game block, CharFixtureGameStart comes first, then CharFixtureMatchAlloc, then
 * CharFixtureRosterAdd, since each uses what the one before it allocated.
 */
#include "tests/support/charwrite.h"

#include <zip.h>

#include "game/app/app.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

std::string Lower(std::string s) {
  for (char &c : s) c = (char)std::tolower((unsigned char)c);
  return s;
}

// A line of blanks alone gives an empty string. The carriage return is trimmed too, so texts with
// CR LF line ends match the same way.
std::string Trimmed(const std::string &line) {
  size_t b = line.find_first_not_of(" \t\r");
  if (b == std::string::npos) return "";
  size_t e = line.find_last_not_of(" \t\r");
  return line.substr(b, e - b + 1);
}

bool IsHeader(const std::string &line) {
  std::string t = Trimmed(line);
  return t.size() >= 2 && t.front() == '[' && t.back() == ']';
}

// IsHeader is tested first because it guarantees the two brackets that substr cuts off. The whole
// name must match: "Statedef" does not find "[Statedef 0]".
bool IsGroup(const std::string &line, const std::string &group) {
  std::string t = Trimmed(line);
  return IsHeader(line) && Lower(t.substr(1, t.size() - 2)) == Lower(group);
}

// The line must be longer than the key so that there is a next character to test. That test keeps
// "life" from matching a line such as "lifebar = 1".
bool IsKey(const std::string &line, const std::string &key) {
  std::string t = Trimmed(line);
  if (t.size() <= key.size() || Lower(t.substr(0, key.size())) != Lower(key)) return false;
  char next = t[key.size()];
  return next == ' ' || next == '\t' || next == '=';
}

std::vector<std::string> Lines(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Each line gets a newline, so an edited text ends with one even if the original did not.
std::string Joined(const std::vector<std::string> &lines) {
  std::string out;
  for (const std::string &line : lines) out += line + "\n";
  return out;
}

// The range [first, end) of the group's lines (header excluded); first is
// npos when the group is absent.
std::pair<size_t, size_t> GroupRange(const std::vector<std::string> &lines, const std::string &group) {
  // The first group of that name wins; a later group with the same name is outside the returned
  // range.
  for (size_t i = 0; i < lines.size(); ++i) {
    if (!IsGroup(lines[i], group)) continue;
    size_t end = i + 1;
    while (end < lines.size() && !IsHeader(lines[end])) ++end;
    return {i + 1, end};
  }
  return {std::string::npos, 0};
}

std::string AsText(const Bytes &bytes) { return std::string(bytes.begin(), bytes.end()); }

// 256 colours of one of a few original ramps.
std::vector<PalColour> Ramp(int variant) {
  // The casts keep the low 8 bits, so a ramp wraps round: with variant 1, entry 200 gets red 400 -
  // 256 = 144.
  std::vector<PalColour> colours(256);
  for (int i = 0; i < 256; ++i)
    colours[i] = {(uint8_t)(i * (variant + 1)), (uint8_t)(255 - i), (uint8_t)((i * 7 + variant * 40) & 255), 0};
  return colours;
}

// The axis is the middle of the bottom row, (3, 7) for a 6 x 8 picture. The pixels run through 1
// to 29, so index 0 does not occur, and the seed shifts the pattern to make pictures differ.
SprFixImage Picture(int group, int number, int width, int height, int seed) {
  SprFixImage image;
  image.group = group;
  image.number = number;
  image.width = width;
  image.height = height;
  image.xAxis = width / 2;
  image.yAxis = height - 1;
  image.palette = 0;
  image.pixels.resize((size_t)width * height);
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = (uint8_t)((i * 3 + seed) % 29 + 1);
  return image;
}

}  // namespace

// The file names are set before the texts because the definition text embeds them. The pal1 and
// pal3 names written there must stay equal to the names given to acts at the end.
CharFixture CharFixtureMake(const std::string &base) {
  CharFixture f;
  f.defName = base + ".def";
  f.cnsName = base + ".cns";
  f.stName = base + ".st";
  f.cmdName = base + ".cmd";
  f.airName = base + ".air";
  f.sffName = base + ".sff";
  f.sndName = base + ".snd";
  f.def =
      "; A small fighter for the tests.\n"
      "[Info]\n"
      "name = \"Tester\"\n"
      "displayname = \"Test Fighter\"\n"
      "author = \"Korva tests\"\n"
      "versiondate = 04,14,2002\n"
      "korvaversion = 1.0\n"
      "localcoord = 320,240\n"
      "\n"
      "[Files]\n"
      "cmd = " + f.cmdName + "\n"
      "cns = " + f.cnsName + "\n"
      "st = " + f.stName + "\n"
      "sprite = " + f.sffName + "\n"
      "anim = " + f.airName + "\n"
      "sound = " + f.sndName + "\n"
      "pal1 = " + base + "1.act\n"
      "pal3 = " + base + "3.act\n";
  f.cns =
      "[Data]\n"
      "life = 1000\n"
      "attack = 100\n"
      "defence = 100\n"
      "fall.defence_up = 50\n"
      "liedown.time = 60\n"
      "airjuggle = 15\n"
      "sparkno = 2\n"
      "guard.sparkno = 40\n"
      "ko.echo = 0\n"
      "volume = 10\n"
      "\n"
      "[Size]\n"
      "xscale = 1\n"
      "yscale = 1\n"
      "ground.back = 15\n"
      "ground.front = 16\n"
      "air.back = 12\n"
      "air.front = 12\n"
      "\n"
      "[Velocity]\n"
      "walk.fwd = 2.4\n"
      "walk.back = -2.2\n"
      "run.fwd = 4.6, 0\n"
      "run.back = -4.5, -3.8\n"
      "jump.neu = 0, -8.4\n"
      "jump.back = -2.55\n"
      "jump.fwd = 2.5\n"
      "\n"
      "[Movement]\n"
      "airjump.num = 1\n"
      "airjump.height = 35\n"
      "yaccel = .44\n"
      "stand.friction = .85\n"
      "crouch.friction = .82\n"
      "\n"
      "[Quotes]\n"
      "victory1 = \"Practice pays.\"\n"
      "victory2 = \"Same time tomorrow.\"\n";
  f.st =
      "[Statedef 0]\n"
      "type = S\n"
      "physics = S\n"
      "anim = 0\n"
      "\n"
      "[State 0, 1]\n"
      "type = ChangeAnim\n"
      "trigger1 = Anim != 0\n"
      "value = 0\n";
  // The command name "jab" appears both in its definition and in the trigger that tests it, so a
  // rename has to change both.
  f.cmd =
      "[Defaults]\n"
      "command.time = 15\n"
      "command.buffer.time = 1\n"
      "\n"
      "[Command]\n"
      "name = \"jab\"\n"
      "command = x\n"
      "\n"
      "[Statedef -1]\n"
      "\n"
      "[State -1, jab]\n"
      "type = ChangeState\n"
      "value = 200\n"
      "triggerall = command = \"jab\"\n"
      "trigger1 = statetype = S\n"
      "trigger1 = ctrl\n";
  f.air =
      "[Begin Action 0]\n"
      "Clsn2Default: 1\n"
      " Clsn2[0] = -10, -60, 10, 0\n"
      "0,0, 0,0, 10\n"
      "0,1, 0,0, 10\n"
      "\n"
      "[Begin Action 200]\n"
      "Clsn1: 1\n"
      " Clsn1[0] = 5, -40, 30, -30\n"
      "0,1, 0,0, 6\n";
  // The three pictures share palette 0, the first of the two made below.
  f.images = {Picture(0, 0, 6, 8, 0), Picture(0, 1, 6, 8, 5), Picture(9000, 0, 4, 4, 9)};
  f.palettes.resize(2);
  for (int p = 0; p < 2; ++p) {
    f.palettes[(size_t)p].group = 1;
    f.palettes[(size_t)p].number = p + 1;
    f.palettes[(size_t)p].colours = Ramp(p);
  }
  f.sounds = {{0, 0, WavPcm16(11025, 1, WavSquare(11025, 1, 64, 4000, 440))}};
  // Ramps 2 and 3 differ from the archive's ramps 0 and 1, so a test can tell from the colours
  // which source a palette came from.
  f.acts = {{base + "1.act", Ramp(2)}, {base + "3.act", Ramp(3)}};
  return f;
}

std::vector<CharFixtureFile> CharFixtureFiles(const CharFixture &f) {
  std::vector<CharFixtureFile> files = {
      {f.defName, f.def}, {f.cnsName, f.cns}, {f.stName, f.st}, {f.cmdName, f.cmd}, {f.airName, f.air}};
  // Any sffVersion other than 1 or 2 adds no sprite file, though the definition still names one.
  if (f.sffVersion == 2) files.push_back({f.sffName, AsText(SprWriteV2(f.images, f.palettes))});
  if (f.sffVersion == 1) files.push_back({f.sffName, AsText(SprWriteV1(f.images, f.palettes))});
  if (!f.sounds.empty()) files.push_back({f.sndName, AsText(SndArchiveImage(f.sounds))});
  for (const auto &[name, colours] : f.acts) files.push_back({name, AsText(ActEncode(colours.data()))});
  files.insert(files.end(), f.extra.begin(), f.extra.end());
  // A text whose name is another's (the constants file serving as the state
  // file) is written once, with its first content.
  std::vector<CharFixtureFile> unique;
  for (const CharFixtureFile &file : files) {
    bool seen = false;
    // Names are compared exactly, so two that differ in case are both kept.
    for (const CharFixtureFile &kept : unique) seen = seen || kept.name == file.name;
    if (!seen) unique.push_back(file);
  }
  return unique;
}

bool CharFixtureWriteFolder(const CharFixture &fixture, const std::string &folder) {
  return FixtureFilesWriteFolder(CharFixtureFiles(fixture), folder);
}

bool FixtureFilesWriteFolder(const std::vector<CharFixtureFile> &files, const std::string &folder) {
  for (const CharFixtureFile &file : files) {
    std::filesystem::path full = std::filesystem::path(folder) / file.name;
    std::error_code ec;
    // The error code is not looked at here: if the folder could not be made, the stream below
    // fails to open and the function returns false. Files written before that stay on disk.
    std::filesystem::create_directories(full.parent_path(), ec);
    std::ofstream out(full, std::ios::binary);
    out << file.bytes;
    if (!out) return false;
  }
  return true;
}

bool CharFixtureWriteZip(const CharFixture &fixture, const std::string &zipPath,
                         const std::function<std::string(const std::string &)> &memberName) {
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(zipPath).parent_path(), ec);
  zipFile zip = zipOpen(zipPath.c_str(), APPEND_STATUS_CREATE);
  if (!zip) return false;
  // Once a step fails, ok stops the later zip calls from running, but the loop still ends normally
  // so that the archive gets closed.
  bool ok = true;
  for (const CharFixtureFile &file : CharFixtureFiles(fixture)) {
    const std::string name = memberName ? memberName(file.name) : file.name;
    ok = ok && zipOpenNewFileInZip(zip, name.c_str(), nullptr, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6) == ZIP_OK;
    ok = ok && zipWriteInFileInZip(zip, file.bytes.data(), (unsigned)file.bytes.size()) == ZIP_OK;
    ok = ok && zipCloseFileInZip(zip) == ZIP_OK;
  }
  // zipClose stands before ok in the condition so that it runs, and releases the handle, even
  // after a failed member.
  return zipClose(zip, nullptr) == ZIP_OK && ok;
}

bool CharFixtureGameStart() {
  // Dropping an earlier block first lets a test start again without calling the end function.
  GameVarsFree();
  if (!GameVarsAlloc()) return false;
  float *coord = Game->config.gameCoord;
  coord[0] = 640;
  coord[1] = 480;
  coord[2] = 0.75f;
  coord[3] = 319;
  coord[4] = 239;
  Game->engineVersion = Game->compatVersion = kEngineVersion;
  Game->debugText = ClipboardCreate(8);
  SprDecodePool = PoolCreate(1 << 20);
  return Game->debugText && SprDecodePool;
}

void CharFixtureGameEnd() {
  // The pool is a global outside the game block, so it is freed separately, and its pointer is
  // cleared so that nothing keeps the old address.
  PoolFree(SprDecodePool);
  SprDecodePool = nullptr;
  GameVarsFree();
}

// Needs the block made by CharFixtureGameStart. A highest active slot of -1 below a lowest of 0
// makes an empty range, so a loop from one to the other runs zero times. The two tables are zeroed
// and hold one entry more than there are slots.
void CharFixtureMatchAlloc(int helperSlots, int rosterCapacity) {
  PlayerTable &t = Game->players;
  t.slotCount = kPlayerRootSlots + helperSlots;
  t.helperCount = helperSlots;
  t.rootSlotCount = kPlayerRootSlots;
  t.lowestActive = 0;
  t.highestActive = -1;
  t.players = (Player **)calloc((size_t)t.slotCount + 1, sizeof(Player *));
  t.defs = (CharDef **)calloc((size_t)t.slotCount + 1, sizeof(CharDef *));
  Game->charList.roster = (CharInfo *)calloc((size_t)rosterCapacity, sizeof(CharInfo));
  Game->charList.capacity = rosterCapacity;
}

// Needs a free entry: list.count must be below the capacity given to CharFixtureMatchAlloc. The
// index returned is the count before it goes up, so the first character gets 0.
int CharFixtureRosterAdd(const CharFixture &fixture, const std::string &folder) {
  CharList &list = Game->charList;
  CharInfo &info = list.roster[list.count];
  TextCopy(info.defFile, sizeof info.defFile, fixture.defName.c_str());
  TextCopy(info.folder, sizeof info.folder, ("chars/" + folder + "/").c_str());
  return list.count++;
}

// The whole text is split and rebuilt. Only the first line of the key is replaced; repeats further
// down the group stay as they are.
void CharFixtureSetKey(std::string &text, const std::string &group, const std::string &key,
                       const std::string &value) {
  std::vector<std::string> lines = Lines(text);
  auto [first, end] = GroupRange(lines, group);
  const std::string line = key + " = " + value;
  // A group that is absent is added at the end of the text with this one key.
  if (first == std::string::npos) {
    lines.push_back("[" + group + "]");
    lines.push_back(line);
  } else {
    size_t at = first;
    while (at < end && !IsKey(lines[at], key)) ++at;
    // Reaching end means the group lacks the key. The new line then goes directly above the next
    // header, after any blank line that closed the group.
    if (at < end)
      lines[at] = line;
    else
      lines.insert(lines.begin() + (std::ptrdiff_t)end, line);
  }
  text = Joined(lines);
}

void CharFixtureDropKey(std::string &text, const std::string &group, const std::string &key) {
  std::vector<std::string> lines = Lines(text);
  auto [first, end] = GroupRange(lines, group);
  if (first == std::string::npos) return;
  // The range starts after the header, so this copy keeps the header and everything above it.
  std::vector<std::string> kept(lines.begin(), lines.begin() + (std::ptrdiff_t)first);
  for (size_t i = first; i < end; ++i)
    if (!IsKey(lines[i], key)) kept.push_back(lines[i]);
  kept.insert(kept.end(), lines.begin() + (std::ptrdiff_t)end, lines.end());
  text = Joined(kept);
}

void CharFixtureDropGroup(std::string &text, const std::string &group) {
  std::vector<std::string> lines = Lines(text);
  auto [first, end] = GroupRange(lines, group);
  if (first == std::string::npos) return;
  // The header is the line just before first, hence the - 1; first is at least 1 when the group
  // was found. A second group of the same name needs another call.
  lines.erase(lines.begin() + (std::ptrdiff_t)first - 1, lines.begin() + (std::ptrdiff_t)end);
  text = Joined(lines);
}
