// Player drawing on a small RGB565 target: the sprite at its screen position
// with hit shake and a custom-state owner's offset scale, the shadow and
// reflection with their colours, alphas, fade range and angle, and the debug
// overlay's attribute text and width marks.
#include <gtest/gtest.h>

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/support/charwrite.h"
#include "tests/support/fontwrite.h"
#include "tests/support/sprwrite.h"
#include "tests/support/tempdir.h"

namespace {

constexpr int kW = 96, kH = 64;
constexpr uint16_t kRed = 0xF800, kGrey = 0x8410;

// Two players in slots 1 and 2 playing action 0: one 4 x 4 red sprite (axis
// 0,0) placed 4 units right of the instance's position.
struct DrawScope {
  TestTempDir dir;
  TestChdir in{dir.path};
  ScreenTarget *target = nullptr;
  SprArchive *sprites = nullptr;
  AnimSet *anims = nullptr;

  DrawScope() {
    EXPECT_TRUE(CharFixtureGameStart());
    // Rotated draws read the sine table video start-up builds.
    if (!VideoSineTable) VideoBuildSineTable();
    SprFixImage image;
    image.width = image.height = 4;
    image.pixels.assign(16, 1);
    image.palette = 0;
    SprFixPalette palette;
    palette.colours.assign(256, PalColour{255, 0, 0, 0});
    EXPECT_TRUE(WriteBytes(dir.File("p.sff"), SprWriteV2({image}, {palette})));
    sprites = SprArchiveLoad("p.sff");
    const std::string air = "[Begin Action 0]\n0,0, 4,0, -1\n";
    EXPECT_TRUE(WriteBytes(dir.File("p.air"), Bytes(air.begin(), air.end())));
    anims = AnimLoadFile("p.air");
    target = ScreenTargetCreate(kW, kH);
    EXPECT_TRUE(sprites && anims && target);
    ScreenTargetSelect(target);
    ScreenClear(kGrey);
    GameVars &g = *Game;
    g.config.drawShadows = 1;
    PlayerTable &t = g.players;
    t.slotCount = 4;
    t.players = (Player **)calloc(5, sizeof(Player *));
    for (int n = 1; n <= 2; n++) {
      Player *p = PlayerCreate(nullptr);
      t.players[n] = p;
      AnimInstFree(p->Anim);
      p->Anim = AnimInstCreate(anims, sprites);
      AnimInstChangeAction(p->Anim, 0);
      AnimInstStep(p->Anim);
      p->Const[kConstSizeXScale].f = p->Const[kConstSizeYScale].f = 1.0f;
      p->ScreenScale = p->DrawScaleX = p->DrawScaleY = 1.0f;
      p->Facing = 1;
      p->TransType = kBlendDefault;
      p->AlphaSrc = 256;
      p->DrawOwnerNo = -1;
      p->ScreenX = 20;
      p->ScreenY = 30;
    }
  }
  ~DrawScope() {
    PlayerTable &t = Game->players;
    for (int n = 1; n <= t.slotCount; n++) PlayerDestroy(t.players[n]);
    PlayerTableFree(&t);
    FontFree(Game->objects.smallFont);
    Game->objects.smallFont = nullptr;
    ScreenTargetSelect(nullptr);
    SprArchiveFree(target);
    AnimSetFree(anims);
    SprArchiveFree(sprites);
    CharFixtureGameEnd();
  }
  DrawScope(const DrawScope &) = delete;
  DrawScope &operator=(const DrawScope &) = delete;

  Player *P(int n) const { return Game->players.players[n]; }
  uint16_t At(int x, int y) const {
    SDL_Surface *s = ScreenTargetSurface(target, 0);
    return ((const uint16_t *)s->pixels)[y * (s->pitch / 2) + x];
  }
  // The columns of row y holding colour.
  std::string Row(int y, uint16_t colour) const {
    std::string row;
    for (int x = 0; x < kW; x++) row += At(x, y) == colour ? '#' : '.';
    return row;
  }
  void Clear() { ScreenClear(kGrey); }
  // Where the sprite's first column is on row y, -1 when it is not there.
  int Left(int y, uint16_t colour = kRed) const { return (int)Row(y, colour).find('#'); }
};

TEST(PlayerDraw, SpriteAtItsScreenPositionWithHitShake) {
  DrawScope s;
  Player *p = s.P(1);
  PlayerDraw(p, 1.0f);
  EXPECT_EQ(s.Left(30), 24) << "screen x + element offset";
  EXPECT_EQ(s.Row(30, kRed).substr(24, 5), "####.");
  EXPECT_EQ(p->Anim->priority, p->SprPriority);
  // Being hit with shake left: one 320-unit pixel (2 here) forward on odd times.
  p->MoveType = kMoveTypeHit;
  p->GetHit.HitShakeTime = 3;
  for (int time : {1, 2, 3}) {
    SCOPED_TRACE(time);
    s.Clear();
    p->StateTime = time;
    PlayerDraw(p, 1.0f);
    EXPECT_EQ(s.Left(30), time % 2 ? 26 : 24);
  }
  // Facing left mirrors the element offset; the shake goes the other way.
  s.Clear();
  p->Facing = -1;
  p->StateTime = 1;
  PlayerDraw(p, 1.0f);
  EXPECT_EQ(s.Left(30), 20 - 4 - 2 - 3);
}

TEST(PlayerDraw, ACustomStatePlayerUsesItsOwnersOffsetScale) {
  DrawScope s;
  Player *p = s.P(1);
  Player *owner = s.P(2);
  owner->Const[kConstSizeXScale].f = 2.0f;
  p->DrawOwnerNo = 2;
  PlayerDraw(p, 1.0f);
  // The offset 4 doubles; the sprite keeps its own width of 4.
  EXPECT_EQ(s.Left(30), 28);
  EXPECT_EQ(s.Row(30, kRed).substr(28, 5), "####.");
  // Its own sprite scale still applies.
  s.Clear();
  p->Const[kConstSizeXScale].f = 2.0f;
  p->DrawOwnerNo = -1;
  PlayerDraw(p, 1.0f);
  EXPECT_EQ(s.Row(30, kRed).substr(28, 9), "########.");
}

TEST(PlayerDraw, AnAngledSpriteTurnsAboutItsPosition) {
  DrawScope s;
  Player *p = s.P(1);
  PlayerDraw(p, 1.0f);
  std::string straight;
  for (int y = 0; y < kH; y++) straight += s.Row(y, kRed);
  s.Clear();
  p->AngleDrawOn = 1;
  p->Angle = 45;
  PlayerDraw(p, 1.0f);
  std::string turned;
  for (int y = 0; y < kH; y++) turned += s.Row(y, kRed);
  // The angle goes to the rotating draw: the straight picture is not repeated,
  // but the turned one is there, about as large.
  EXPECT_NE(turned, straight);
  const auto reds = [](const std::string &rows) { return std::count(rows.begin(), rows.end(), '#'); };
  EXPECT_GE(reds(turned), 12);
  EXPECT_LE(reds(turned), 20);
}

// The shadow's darkness at its first pixel, for the settings.
struct ShadowCase {
  const char *what;
  int intensity, colour;
  int fadeStart, fadeEnd;
  float posY;
  uint16_t expected;  // on grey 0x8410
};

TEST(PlayerShadow, ColoursIntensitiesAndTheFadeRange) {
  const ShadowCase cases[] = {
      {"half intensity halves the grey", 128, 0, 0, 0, 0, 0x4208},
      {"white draws black", 128, 0xFFFF, 0, 0, 0, 0},
      {"intensity 256 draws black", 256, 0, 0, 0, 0, 0},
      {"a range whose start is not below its end has no effect", 128, 0, 10, -10, 0, 0x4208},
      {"at or above the fade start: no shadow", 128, 0, -40, -10, -40, kGrey},
      {"a colour is subtracted first", 0, 0x0010, 0, 0, 0, 0x8400},
  };
  for (const ShadowCase &c : cases) {
    SCOPED_TRACE(c.what);
    DrawScope s;
    Player *p = s.P(1);
    p->PosY = c.posY;
    const int32_t range[2] = {c.fadeStart, c.fadeEnd};
    PlayerDrawShadow(p, c.intensity, c.colour, 1.0f, range, 0);
    // The shadow stands on the floor line (0 here): rows -3..0 upside down.
    EXPECT_EQ(s.At(24, 0), c.expected) << std::hex << s.At(24, 0);
  }
}

TEST(PlayerShadow, ShakesOutsideBeingHitAndNeedsAnImage) {
  DrawScope s;
  Player *p = s.P(1);
  const int32_t range[2] = {0, 0};
  p->GetHit.HitShakeTime = 1;
  p->StateTime = 1;
  p->MoveType = kMoveTypeIdle;
  Game->stageZOffset.current = 20;
  PlayerDrawShadow(p, 256, 0, 1.0f, range, 0);
  EXPECT_EQ(s.Row(20, 0).substr(24, 7), "..####.") << "moved by 2 like a shaking sprite";
  s.Clear();
  Game->config.drawShadows = 0;
  PlayerDrawShadow(p, 256, 0, 1.0f, range, 0);
  EXPECT_EQ(s.Left(20, 0), -1);
  Game->config.drawShadows = 1;
  p->Anim->imageSlot = -1;
  PlayerDrawShadow(p, 256, 0, 1.0f, range, 0);
  EXPECT_EQ(s.Left(20, 0), -1);
}

TEST(PlayerShadow, ReflectionAlphas) {
  DrawScope s;
  Player *p = s.P(1);
  const int32_t range[2] = {0, 0};
  Game->stageZOffset.current = 40;
  // No shadow (colour 0, intensity 0); a reflection at intensity 128 mixes half and half.
  PlayerDrawShadow(p, 0, 0, 1.0f, range, 128);
  const uint16_t half = s.At(24, 40);
  EXPECT_EQ(half >> 11, (31 + 16) / 2) << std::hex << half;
  // Add with alpha: the player's alphas scale the reflection's.
  s.Clear();
  p->TransType = kBlendAddAlpha;
  p->AlphaSrc = 0;
  p->AlphaDst = 256;
  PlayerDrawShadow(p, 0, 0, 1.0f, range, 128);
  EXPECT_EQ(s.At(24, 40), kGrey) << "source 0, destination 128 + 128";
}

TEST(PlayerDebug, AttributeTextAndWidthMarks) {
  DrawScope s;
  std::string error;
  ASSERT_EQ(FontWriteBuiltIn(s.dir.path, &error), 1) << error;
  Game->objects.smallFont = FontLoadFile("font/f-4x6.def", 0);
  ASSERT_NE(Game->objects.smallFont, nullptr);
  Player *p = s.P(1);
  p->GetHit.HitBy = p->GetHit.NotHitBy = kHitAttrAll;
  p->Const[kConstSizeGroundBack].i = 3;
  p->Const[kConstSizeGroundFront].i = 2;
  ScreenClear(0);
  PlayerDrawDebug(p, 1.0f);
  // Free of every attribute: no text left of the origin mark.
  for (int y = 20; y < 29; y++) EXPECT_EQ(s.Row(y, 0).substr(0, 16), std::string(16, '#')) << y;
  // Width marks with edge widths 0: only the player marks' colour.
  const uint16_t playerMark = (uint16_t)ScreenMapRGB(64, 127, 0), edgeMark = (uint16_t)ScreenMapRGB(127, 64, 0);
  int edge = 0;
  for (int x = 0; x < kW; x++) edge += s.At(x, 29) == edgeMark || s.At(x, 31) == edgeMark;
  EXPECT_EQ(edge, 0);
  EXPECT_EQ(s.At(17, 29), playerMark) << "the ticks at x - 3 and x + 2";
  EXPECT_EQ(s.At(22, 31), playerMark);

  // Under a hit lock the text is "MUTEKI", as the font draws it there.
  ScreenClear(0);
  p->GetHit.HitLockTime = 1;
  PlayerDrawDebug(p, 1.0f);
  std::string drawn;
  for (int y = 20; y < 29; y++) drawn += s.Row(y, 0).substr(0, 16);
  ScreenClear(0);
  FontDrawText("MUTEKI", Game->objects.smallFont, -8, 28, 1, 1, kFontAlignLeft, 0, 256, 256, 212);
  std::string reference;
  for (int y = 20; y < 29; y++) reference += s.Row(y, 0).substr(0, 16);
  EXPECT_EQ(drawn, reference);
  EXPECT_NE(drawn, std::string(drawn.size(), '#'));

  // An edge wider than the player width gets its own tick.
  ScreenClear(0);
  p->GetHit.HitLockTime = 0;
  p->EdgeWidthBack = 5;
  PlayerDrawDebug(p, 1.0f);
  EXPECT_EQ(s.At(12, 29), edgeMark);
  EXPECT_EQ(s.At(14, 30), edgeMark) << "and a line out to it";
  // Player widths at the int maximum: the marks run off both sides.
  ScreenClear(0);
  p->PlayerWidthFront = p->PlayerWidthBack = INT32_MAX;
  PlayerDrawDebug(p, 1.0f);
  EXPECT_EQ(s.At(0, 30), playerMark);
  EXPECT_EQ(s.At(kW - 1, 30), playerMark);
  // No current element: no overlay at all.
  ScreenClear(0);
  p->Anim->currentElem = nullptr;
  PlayerDrawDebug(p, 1.0f);
  EXPECT_EQ(s.At(20, 30), 0);
}

}  // namespace
