/*
 * Builds a small but connected motif for tests: definition texts, sprite archives, sounds and a
 * font that refer to each other by file name and by group and number. MotifFixtureMake fills a
 * MotifFixture in memory, a test may then change its fields, and MotifFixtureFiles encodes them
 * into named files that MotifFixtureWriteFolder puts into a folder. MotifFixtureGameStart and
 * MotifFixtureGameEnd bracket the game state that such a motif is used with. Because the texts and
 * the binary parts are tied only by matching names and keys, a change on one side usually needs
 * one on the other.
 */
#include "tests/support/motifwrite.h"

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/match/match.h"
#include "tests/support/fontwrite.h"

namespace {

// Carries binary data in a string, copied by iterator range so that zero bytes inside an archive
// do not end it early.
std::string AsText(const std::vector<uint8_t> &bytes) { return std::string(bytes.begin(), bytes.end()); }

// A small picture whose pixels tell its key apart from its neighbours'.
SprFixImage Picture(int group, int number, int width, int height) {
  SprFixImage image;
  image.group = group;
  image.number = number;
  image.width = width;
  image.height = height;
  // Refers to the single palette that OnePalette supplies for each archive.
  image.palette = 0;
  image.pixels.resize((size_t)width * (size_t)height);
  // Values run from 1 to 31, so index 0 is never used. Picture 100,0 starts at 100 % 31 + 1 = 8
  // and picture 100,1 at 9, which lets a test tell them apart. Keys with the same sum, such as 1,1
  // and 2,0, start with the same value and differ only by size.
  for (size_t i = 0; i < image.pixels.size(); ++i) image.pixels[i] = (uint8_t)((i + (size_t)group + (size_t)number) % 31 + 1);
  return image;
}

// The variant shifts red by 60 a step, so the same index shows a different colour in each of the
// three archives. Sums wrap at 256: index 31 in variant 2 gives 155 + 120 = 275, stored as 19.
std::vector<SprFixPalette> OnePalette(int variant) {
  SprFixPalette palette;
  palette.colours.resize(256);
  for (int i = 0; i < 256; ++i)
    palette.colours[(size_t)i] = {(uint8_t)(i * 5 + variant * 60), (uint8_t)(i * 3), (uint8_t)(255 - i), 0};
  return {palette};
}

// The 11025 and the 1 are passed to both calls and should be changed together, so the samples
// agree with the WAV data wrapped around them. Only the frequency differs between sounds, which
// tells them apart.
Bytes Beep(int frequency) { return WavPcm16(11025, 1, WavSquare(11025, 1, 48, 3000, frequency)); }

// The sprite and sound keys here must match what MotifFixtureMake puts into system.sff and
// system.snd. For example, cell.size = 27,27 goes with the 27 x 27 pictures 150,0 and 150,1, and
// the cursors 160 and 161 have the same size. The victory portrait 9000,2 is not among those
// pictures. Storyboards and music are named but not made by MotifFixtureMake, so a test that needs
// them has to add them through extra. With 2 rows and 3 columns, p2's start cell 1,2 is row 1,
// column 2: the last cell of the grid.
const char kSystemText[] =
    "; A small motif for the tests.\n"
    "[Info]\n"
    "name = \"Test motif\"\n"
    "localcoord = 320,240\n"
    "\n"
    "[Files]\n"
    "spr = system.sff\n"
    "snd = system.snd\n"
    "fight = fight.def\n"
    "select = select.def\n"
    "logo.storyboard = logo.def\n"
    "intro.storyboard = intro.def\n"
    "font0 = motif.fnt\n"
    "font1 = motif.fnt\n"
    "\n"
    "[Music]\n"
    "title.bgm = title.ogg\n"
    "title.bgm.loop = 0\n"
    "select.bgm = select.ogg\n"
    "vs.bgm =\n"
    "victory.bgm = victory.ogg\n"
    "\n"
    "[Begin Action 10]\n"
    "100,0, 0,0, 5\n"
    "100,1, 0,0, 5\n"
    "\n"
    "[Title Info]\n"
    "fadein.time = 10\n"
    "fadeout.time = 12\n"
    "cursor.move.snd = 100,0\n"
    "cursor.done.snd = 100,1\n"
    "cancel.snd = 100,2\n"
    "menu.pos = 160,150\n"
    "menu.item.font = 0,0,0\n"
    "menu.item.active.font = 0,1,0\n"
    "menu.item.spacing = 0,12\n"
    "menu.itemname.arcade = \"Story\"\n"
    "menu.window.margins.y = 10,6\n"
    "menu.window.visibleitems = 6\n"
    "menu.boxcursor.coords = -40,-9,39,2\n"
    "\n"
    "[TitleBGDef]\n"
    "bgclearcolor = 0,0,32\n"
    "\n"
    "[TitleBG sky]\n"
    "type = normal\n"
    "spriteno = 100,0\n"
    "tile = 1,1\n"
    "\n"
    "[TitleBG glow]\n"
    "type = anim\n"
    "actionno = 10\n"
    "start = 160,120\n"
    "\n"
    "[Option Info]\n"
    "pos = 60,40\n"
    "cursor.move.snd = 100,0\n"
    "title.font = 1,0,0\n"
    "title.text = \"Options\"\n"
    "title.offset = 160,20\n"
    "\n"
    "[OptionBGDef]\n"
    "\n"
    "[OptionBG back]\n"
    "type = normal\n"
    "spriteno = 100,1\n"
    "tile = 1,1\n"
    "\n"
    "[Select Info]\n"
    "fadein.time = 8\n"
    "fadeout.time = 8\n"
    "rows = 2\n"
    "columns = 3\n"
    "pos = 90,160\n"
    "cell.size = 27,27\n"
    "cell.spacing = 2\n"
    "cell.bg.spr = 150,0\n"
    "cell.random.spr = 150,1\n"
    "cell.random.switchtime = 5\n"
    "p1.cursor.startcell = 0,0\n"
    "p2.cursor.startcell = 1,2\n"
    "p1.cursor.active.spr = 160,0\n"
    "p1.cursor.done.spr = 161,0\n"
    "p2.cursor.active.spr = 160,1\n"
    "p2.cursor.done.spr = 161,1\n"
    "p1.cursor.move.snd = 100,0\n"
    "p1.cursor.done.snd = 100,1\n"
    "p2.cursor.move.snd = 100,0\n"
    "p2.cursor.done.snd = 100,1\n"
    "stage.move.snd = 100,0\n"
    "cancel.snd = 100,2\n"
    "title.offset = 159,13\n"
    "title.font = 1,0,0\n"
    "p1.face.offset = 18,13\n"
    "p2.face.offset = 302,13\n"
    "p1.name.offset = 10,162\n"
    "p1.name.font = 0,0,1\n"
    "p2.name.offset = 309,162\n"
    "p2.name.font = 0,0,-1\n"
    "stage.pos = 160,220\n"
    "stage.active.font = 0,0,0\n"
    "stage.active2.font = 0,1,0\n"
    "stage.done.font = 0,0,0\n"
    "teammenu.move.wrapping = 1\n"
    "p1.teammenu.pos = 30,30\n"
    "p1.teammenu.bg.spr = 170,0\n"
    "p1.teammenu.selftitle.font = 1,0,1\n"
    "p1.teammenu.selftitle.text = \"Team\"\n"
    "p1.teammenu.item.offset = 0,20\n"
    "p1.teammenu.item.font = 0,0,1\n"
    "p1.teammenu.item.active.font = 0,1,1\n"
    "p1.teammenu.item.spacing = 0,12\n"
    "p1.teammenu.value.icon.spr = 171,0\n"
    "p1.teammenu.value.spacing = 8,0\n"
    "p2.teammenu.pos = 290,30\n"
    "\n"
    "[SelectBGDef]\n"
    "\n"
    "[SelectBG back]\n"
    "type = normal\n"
    "spriteno = 100,1\n"
    "tile = 1,1\n"
    "\n"
    "[VS Screen]\n"
    "time = 120\n"
    "fadein.time = 0\n"
    "fadeout.time = 15\n"
    "match.text = \"Match %i\"\n"
    "match.font = 1,0,0\n"
    "match.offset = 160,12\n"
    "p1.pos = 20,30\n"
    "p1.name.pos = 80,200\n"
    "p1.name.font = 1,0,0\n"
    "p2.pos = 300,30\n"
    "p2.name.pos = 240,200\n"
    "p2.name.font = 1,0,0\n"
    "\n"
    "[VersusBGDef]\n"
    "\n"
    "[VersusBG back]\n"
    "type = normal\n"
    "spriteno = 100,0\n"
    "tile = 1,1\n"
    "\n"
    "[Victory Screen]\n"
    "enabled = 1\n"
    "time = 200\n"
    "fadein.time = 10\n"
    "fadeout.time = 10\n"
    "p1.spr = 9000,2\n"
    "p1.offset = 100,20\n"
    "p1.name.offset = 20,190\n"
    "p1.name.font = 1,0,1\n"
    "winquote.font = 0,0,1\n"
    "winquote.offset = 20,210\n"
    "winquote.window = 20,200,300,230\n"
    "winquote.textwrap = w\n"
    "\n"
    "[VictoryBGDef]\n"
    "\n"
    "[VictoryBG back]\n"
    "type = normal\n"
    "spriteno = 100,1\n"
    "\n"
    "[Demo Mode]\n"
    "enabled = 1\n"
    "select.enabled = 1\n"
    "vsscreen.enabled = 0\n"
    "title.waittime = 600\n"
    "fight.endtime = 1500\n"
    "fight.playbgm = 1\n"
    "fight.bars.display = 1\n"
    "intro.waitcycles = 2\n"
    "debuginfo = 0\n"
    "\n"
    "[Continue Screen]\n"
    "enabled = 1\n"
    "pos = 160,100\n"
    "continue.font = 1,0,0\n"
    "continue.text = \"Continue?\"\n"
    "yes.font = 0,0,0\n"
    "yes.text = \"Yes\"\n"
    "yes.offset = -20,30\n"
    "yes.active.font = 0,1,0\n"
    "yes.active.text = \"Yes\"\n"
    "yes.active.offset = -20,30\n"
    "no.font = 0,0,0\n"
    "no.text = \"No\"\n"
    "no.offset = 20,30\n"
    "no.active.font = 0,1,0\n"
    "no.active.text = \"No\"\n"
    "no.active.offset = 20,30\n"
    "\n"
    "[Game Over Screen]\n"
    "enabled = 1\n"
    "storyboard = gameover.def\n"
    "\n"
    "[Win Screen]\n"
    "enabled = 1\n"
    "wintext.font = 1,0,0\n"
    "wintext.text = \"Well done!\"\n"
    "wintext.offset = 159,70\n"
    "wintext.displaytime = -1\n"
    "wintext.layerno = 2\n"
    "fadein.time = 32\n"
    "pose.time = 300\n"
    "fadeout.time = 64\n"
    "\n"
    "[Survival Results Screen]\n"
    "enabled = 1\n"
    "winstext.font = 1,0,0\n"
    "winstext.text = \"Rounds survived: %i\"\n"
    "winstext.offset = 159,70\n"
    "show.time = 300\n"
    "fadein.time = 32\n"
    "fadeout.time = 64\n"
    "roundstowin = 5\n"
    "\n"
    "[Default Ending]\n"
    "enabled = 0\n"
    "storyboard = ending.def\n"
    "\n"
    "[End Credits]\n"
    "enabled = 1\n"
    "storyboard = credits.def\n";

// The keys here must match fight.sff and fight.snd as built in MotifFixtureMake; the 9000 face
// pictures are not in that archive. The two sides mirror each other about x = 160: the p1 life bar
// runs from 140 down to 140 - 127 = 13, the p2 bar from 180 up to 180 + 127 = 307. A range of 0 to
// 127 covers 128 columns, the width of bar picture 1,1. Single, simul and turns layouts have their
// own groups, so a position changed in one does not change the others.
const char kFightText[] =
    "; The fight screen of the test motif.\n"
    "[Files]\n"
    "sff = fight.sff\n"
    "snd = fight.snd\n"
    "fightfx.sff = fightfx.sff\n"
    "fightfx.air = fightfx.air\n"
    "common.snd = common.snd\n"
    "font0 = motif.fnt\n"
    "font1 = motif.fnt\n"
    "\n"
    "[fightfx]\n"
    "scale = 0.5\n"
    "\n"
    "[Begin Action 100]\n"
    "1,0, 0,0, 3\n"
    "1,1, 0,0, 3\n"
    "\n"
    "[Lifebar]\n"
    "p1.pos = 140,12\n"
    "p1.range.x = 0,-127\n"
    "p1.bg0.spr = 1,0\n"
    "p1.bg0.facing = -1\n"
    "p1.mid.spr = 1,1\n"
    "p1.mid.facing = -1\n"
    "p1.front.spr = 1,2\n"
    "p1.front.facing = -1\n"
    "p2.pos = 180,12\n"
    "p2.range.x = 0,127\n"
    "p2.bg0.spr = 1,0\n"
    "p2.mid.spr = 1,1\n"
    "p2.front.spr = 1,2\n"
    "\n"
    "[Simul Lifebar]\n"
    "p1.pos = 140,8\n"
    "p1.range.x = 0,-127\n"
    "p1.front.spr = 1,2\n"
    "p2.pos = 180,8\n"
    "p2.range.x = 0,127\n"
    "p2.front.spr = 1,2\n"
    "p3.pos = 140,18\n"
    "p3.range.x = 0,-127\n"
    "p3.front.spr = 1,2\n"
    "p4.pos = 180,18\n"
    "p4.range.x = 0,127\n"
    "p4.front.spr = 1,2\n"
    "\n"
    "[Turns Lifebar]\n"
    "p1.pos = 140,12\n"
    "p1.range.x = 0,-127\n"
    "p1.front.spr = 1,2\n"
    "p2.pos = 180,12\n"
    "p2.range.x = 0,127\n"
    "p2.front.spr = 1,2\n"
    "\n"
    "[Powerbar]\n"
    "p1.pos = 140,220\n"
    "p1.range.x = 0,-100\n"
    "p1.bg0.spr = 2,0\n"
    "p1.front.spr = 2,1\n"
    "p1.counter.font = 0,0,-1\n"
    "p1.counter.offset = -104,0\n"
    "p2.pos = 180,220\n"
    "p2.range.x = 0,100\n"
    "p2.bg0.spr = 2,0\n"
    "p2.front.spr = 2,1\n"
    "p2.counter.font = 0,0,1\n"
    "p2.counter.offset = 104,0\n"
    "level1.snd = 0,1\n"
    "level2.snd = 0,2\n"
    "level3.snd = 0,3\n"
    "\n"
    "[Face]\n"
    "p1.pos = 2,10\n"
    "p1.bg.spr = 3,0\n"
    "p1.face.spr = 9000,1\n"
    "p2.pos = 318,10\n"
    "p2.bg.spr = 3,0\n"
    "p2.bg.facing = -1\n"
    "p2.face.spr = 9000,1\n"
    "p2.face.facing = -1\n"
    "\n"
    "[Simul Face]\n"
    "p1.pos = 2,10\n"
    "p1.face.spr = 9000,0\n"
    "p2.pos = 318,10\n"
    "p2.face.spr = 9000,0\n"
    "p3.pos = 2,30\n"
    "p3.face.spr = 9000,0\n"
    "p4.pos = 318,30\n"
    "p4.face.spr = 9000,0\n"
    "\n"
    "[Turns Face]\n"
    "p1.pos = 2,10\n"
    "p1.face.spr = 9000,1\n"
    "p2.pos = 318,10\n"
    "p2.face.spr = 9000,1\n"
    "p1.teammate.pos = 2,36\n"
    "p1.teammate.spacing = 12,0\n"
    "p1.teammate.bg.spr = 3,1\n"
    "p1.teammate.face.spr = 9000,0\n"
    "p1.teammate.ko.spr = 3,2\n"
    "p2.teammate.pos = 318,36\n"
    "p2.teammate.spacing = -12,0\n"
    "p2.teammate.face.spr = 9000,0\n"
    "\n"
    "[Name]\n"
    "p1.pos = 4,30\n"
    "p1.name.font = 0,0,1\n"
    "p2.pos = 316,30\n"
    "p2.name.font = 0,0,-1\n"
    "\n"
    "[Simul Name]\n"
    "p1.pos = 4,30\n"
    "p1.name.font = 0,0,1\n"
    "p2.pos = 316,30\n"
    "p2.name.font = 0,0,-1\n"
    "p3.pos = 4,40\n"
    "p3.name.font = 0,0,1\n"
    "p4.pos = 316,40\n"
    "p4.name.font = 0,0,-1\n"
    "\n"
    "[Turns Name]\n"
    "p1.pos = 4,30\n"
    "p1.name.font = 0,0,1\n"
    "p2.pos = 316,30\n"
    "p2.name.font = 0,0,-1\n"
    "\n"
    "[Time]\n"
    "pos = 160,24\n"
    "bg.spr = 4,0\n"
    "counter.font = 1,0,0\n"
    "framespercount = 60\n"
    "\n"
    "[Combo]\n"
    "pos = 10,80\n"
    "start.x = -40\n"
    "counter.font = 1,0,1\n"
    "counter.shake = 1\n"
    "text.font = 0,0,1\n"
    "text.text = \"Hits\"\n"
    "displaytime = 90\n"
    "\n"
    "[Round]\n"
    "match.wins = 2\n"
    "match.maxdrawgames = 1\n"
    "start.waittime = 30\n"
    "pos = 160,100\n"
    "round.time = 40\n"
    "round.default.font = 1,0,0\n"
    "round.default.text = \"Round %i\"\n"
    "round.sndtime = 45\n"
    "round1.snd = 1,1\n"
    "round2.snd = 1,2\n"
    "fight.time = 40\n"
    "fight.font = 1,0,0\n"
    "fight.text = \"Go!\"\n"
    "fight.snd = 1,10\n"
    "ctrl.time = 30\n"
    "KO.font = 1,0,0\n"
    "KO.text = \"Down!\"\n"
    "KO.snd = 1,11\n"
    "DKO.font = 1,0,0\n"
    "DKO.text = \"Double down\"\n"
    "TO.font = 1,0,0\n"
    "TO.text = \"Time\"\n"
    "win.font = 1,0,0\n"
    "win.text = \"%s wins\"\n"
    "win2.font = 1,0,0\n"
    "win2.text = \"%s and %s win\"\n"
    "draw.font = 1,0,0\n"
    "draw.text = \"Draw\"\n"
    "win.time = 90\n"
    "over.waittime = 45\n"
    "over.wintime = 45\n"
    "over.time = 210\n"
    "\n"
    "[WinIcon]\n"
    "p1.pos = 140,26\n"
    "p1.iconoffset = -9,0\n"
    "p1.n.spr = 5,0\n"
    "p1.s.spr = 5,1\n"
    "p1.h.spr = 5,2\n"
    "p1.throw.spr = 5,5\n"
    "p1.perfect.spr = 5,8\n"
    "p1.counter.font = 0,0,-1\n"
    "p2.pos = 180,26\n"
    "p2.iconoffset = 9,0\n"
    "p2.n.spr = 5,0\n"
    "p2.perfect.spr = 5,8\n"
    "useiconupto = 4\n";

// Lists no characters or stages, so a test that needs a roster has to put its own text into the
// fixture's select field before the files are made.
const char kSelectText[] =
    "; The test motif's roster: empty.\n"
    "[Characters]\n"
    "\n"
    "[ExtraStages]\n"
    "\n"
    "[Options]\n"
    "arcade.maxmatches = 6,1,1\n"
    "team.maxmatches = 4,1,1\n";

// Action 0 shows pictures 0,0 and 0,1 for 2 ticks each. They are 5 x 5 and 7 x 7, so the two
// frames can be told apart by size as well.
const char kFightfxText[] =
    "; Hit sparks of the test motif.\n"
    "[Begin Action 0]\n"
    "0,0, 0,0, 2\n"
    "0,1, 0,0, 2\n";

}  // namespace

// Returns a fresh fixture each time, so a test can change its copy without affecting another. The
// file names set here repeat those in the [Files] groups of the texts; renaming a field alone
// would leave the text pointing at a file that is not written.
MotifFixture MotifFixtureMake() {
  MotifFixture f;
  f.systemName = "system.def";
  f.fightName = "fight.def";
  f.selectName = "select.def";
  f.fightfxAirName = "fightfx.air";
  f.fontName = "motif.fnt";
  f.system = kSystemText;
  f.fight = kFightText;
  f.select = kSelectText;
  f.fightfxAir = kFightfxText;

  f.systemSprites.name = "system.sff";
  f.systemSprites.palettes = OnePalette(0);
  // One picture for each system.sff key that kSystemText uses: 100 for the backgrounds and action
  // 10, 150 for cells, 160 and 161 for cursors, 170 and 171 for the team menu.
  f.systemSprites.images = {Picture(100, 0, 8, 8),    Picture(100, 1, 8, 8),    Picture(150, 0, 27, 27),
                            Picture(150, 1, 27, 27),  Picture(160, 0, 27, 27),  Picture(160, 1, 27, 27),
                            Picture(161, 0, 27, 27),  Picture(161, 1, 27, 27),  Picture(170, 0, 60, 40),
                            Picture(171, 0, 6, 6)};
  f.fightSprites.name = "fight.sff";
  f.fightSprites.palettes = OnePalette(1);
  // Sizes follow the bars in kFightText: the life bar's background is 130 wide, 2 more than the
  // 128-wide bar on top of it, and the power bar's is 102 against 100.
  f.fightSprites.images = {Picture(1, 0, 130, 8), Picture(1, 1, 128, 6), Picture(1, 2, 128, 6),
                           Picture(2, 0, 102, 6), Picture(2, 1, 100, 4), Picture(3, 0, 26, 26),
                           Picture(3, 1, 10, 10), Picture(3, 2, 10, 10), Picture(4, 0, 30, 20)};
  // Adds win icons 5,0 to 5,8. The text names only some of them, and a test can refer to the rest
  // without adding pictures.
  for (int kind = 0; kind < 9; ++kind) f.fightSprites.images.push_back(Picture(5, kind, 8, 8));
  f.fightfxSprites.name = "fightfx.sff";
  f.fightfxSprites.palettes = OnePalette(2);
  f.fightfxSprites.images = {Picture(0, 0, 5, 5), Picture(0, 1, 7, 7)};

  // Keys 100,0 to 100,2 are the cursor move, done and cancel sounds of the system text.
  f.systemSounds = {"system.snd", {{100, 0, Beep(660)}, {100, 1, Beep(880)}, {100, 2, Beep(440)}}};
  // Group 0 holds the three power level sounds, group 1 the round calls, the fight call (1,10) and
  // the KO call (1,11).
  f.fightSounds = {"fight.snd",
                   {{0, 1, Beep(500)}, {0, 2, Beep(600)}, {0, 3, Beep(700)}, {1, 1, Beep(300)}, {1, 2, Beep(350)},
                    {1, 10, Beep(400)}, {1, 11, Beep(250)}}};
  f.commonSounds = {"common.snd", {{0, 0, Beep(1000)}}};

  std::vector<FontFixture::Glyph> glyphs;
  // Glyphs are 3 wide on a 4-column step, which leaves one blank column between neighbours: 'a'
  // starts at 0, 'b' at 4 and 'z' at 100, so the picture is 103 wide. Only lower-case letters get
  // a glyph.
  for (int c = 0; c < 26; ++c) glyphs.push_back({'a' + c, c * 4, 3});
  // Each glyph is a solid 3 x 5 block of index 255, which FontFixtureMake's palette makes white.
  FontFixture font = FontFixtureMake(3, 5, glyphs, [](int, int, int) -> uint8_t { return 255; });
  // The same bytes serve as font0 and font1 in both texts, since all four entries name motif.fnt.
  f.font = FontBinaryFromFixture(font, 2);
  return f;
}

// Encodes the fixture as it stands now, so changes must be made before this call. A part whose
// content is empty is left out, not written as an empty file: clearing a text, an image list or a
// sound list gives a motif that lacks that file.
std::vector<CharFixtureFile> MotifFixtureFiles(const MotifFixture &f) {
  std::vector<CharFixtureFile> files;
  // Holds pointers into f, so the texts are copied only when they go into the result.
  const std::pair<const std::string *, const std::string *> texts[] = {{&f.systemName, &f.system},
                                                                       {&f.fightName, &f.fight},
                                                                       {&f.selectName, &f.select},
                                                                       {&f.fightfxAirName, &f.fightfxAir}};
  for (const auto &[name, text] : texts)
    if (!text->empty()) files.push_back({*name, *text});
  for (const MotifFixtureSprites *s : {&f.systemSprites, &f.fightSprites, &f.fightfxSprites})
    if (!s->images.empty()) files.push_back({s->name, AsText(SprWriteV2(s->images, s->palettes))});
  for (const MotifFixtureSounds *s : {&f.systemSounds, &f.fightSounds, &f.commonSounds})
    if (!s->sounds.empty()) files.push_back({s->name, AsText(SndArchiveImage(s->sounds))});
  if (!f.font.empty()) files.push_back({f.fontName, AsText(f.font)});
  // Extra files come last and are added as given, without a check for names already in the list.
  files.insert(files.end(), f.extra.begin(), f.extra.end());
  return files;
}

bool MotifFixtureWriteFolder(const MotifFixture &fixture, const std::string &folder) {
  return FixtureFilesWriteFolder(MotifFixtureFiles(fixture), folder);
}

// Sets up the game state but neither writes nor loads a motif; the test does that itself. If the
// character fixture cannot start, it returns false before touching Game.
bool MotifFixtureGameStart() {
  if (!CharFixtureGameStart()) return false;
  Config &c = Game->config;
  // 640 x 480 is exactly twice the motif's localcoord of 320 x 240, so both axes have the same
  // whole-number scale.
  c.videoWidth = 640;
  c.videoHeight = 480;
  c.explodMax = 8;
  c.sysExplodMax = 8;
  // The path is relative, so the fixture has to be written into a data folder under the working
  // folder. The file name must equal the fixture's systemName.
  TextCopy(Game->motif.motifDir, sizeof Game->motif.motifDir, "data/");
  TextCopy(Game->motif.motifFile, sizeof Game->motif.motifFile, "system.def");
  return true;
}

// The motif and fight definitions are released while Game still exists, before CharFixtureGameEnd
// ends the game state. With no Game, those two steps are skipped and only the character fixture's
// own end runs.
void MotifFixtureGameEnd() {
  if (Game) {
    MotifFree();
    FightDefFree();
  }
  CharFixtureGameEnd();
}
