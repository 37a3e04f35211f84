// The demo game's stage as the generator writes it, read by the stage loader
// with sound on: its groups, its tune, every background layer and controller,
// what the controllers do over time, and that the layers cover the whole
// screen at every corner of the camera's travel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/app/app.h"
#include "game/match/match.h"
#include "tests/support/charwrite.h"
#include "tests/support/tempdir.h"

namespace {

// Runs a loaded stage with sound inside a private copy of the demo game. The members are destroyed
// in reverse order, so the TestChdir goes before the temporary directory it points into; keep dir
// first and in last.
struct DemoStageScope {
  TestTempDir dir;
  std::string game = dir.File("game");
  std::unique_ptr<TestChdir> in;

  DemoStageScope() {
    // The copy keeps the demo game's own folder unwritten: korva.log and the relative path
    // stages/demo.def both resolve inside it once the working directory has changed.
    std::filesystem::copy(KORVA_DEMO_GAME, game, std::filesystem::copy_options::recursive);
    in = std::make_unique<TestChdir>(game);
    LogResetForTests();
    EXPECT_TRUE(CharFixtureGameStart());
    GameHooksInstall();
    EXPECT_EQ(SndOpen(8), 1) << SDL_GetError();
    // Without this switch a stage load passes over its music, and the check on the tune would have
    // nothing loaded behind it.
    Game->sound.soundEnabled = 1;
    Game->config.playMod = 1;
    Game->config.helperMax = 4;
  }
  ~DemoStageScope() {
    // Teardown goes in the reverse of the setup: the stage is unloaded while the sound device and
    // Game still exist, then the sound is closed, then the game state ends.
    MatchUnload();
    SndClose();
    CharFixtureGameEnd();
    LogResetForTests();
    LibErrorText[0] = 0;
  }
  DemoStageScope(const DemoStageScope &) = delete;
  DemoStageScope &operator=(const DemoStageScope &) = delete;

  std::string DebugText() const {
    std::string text;
    // The lines are joined without a separator, so an empty result means that no line holds any
    // text.
    for (int i = 0; i < Game->debugText->lineCount; i++) text += Game->debugText->lines[i];
    return text;
  }
  static BGLayer &Layer(int n) {
    BGLayer *layer = BGSetGetLayer(Game->stageBG, n);
    EXPECT_NE(layer, nullptr) << n;
    // EXPECT_NE does not stop the test, and a reference can't be null, so a missing layer yields
    // this zeroed one. It is static because the reference outlives the call.
    static BGLayer none{};
    return layer ? *layer : none;
  }
};

TEST(DemoStage, LoadsWithItsTuneLayersAndControllersAndNoWarning) {
  DemoStageScope s;
  GameVars &g = *Game;
  TextCopy(g.stageFile, sizeof g.stageFile, "stages/demo.def");
  ASSERT_EQ(StageLoad(), 1) << GameErrorText();
  EXPECT_STREQ(GameErrorText(), "");
  EXPECT_EQ(s.DebugText(), "") << "no compatibility notice, no music warning";
  const std::string log = TestReadFile(s.game + "/korva.log");
  // Leaving off the first letter matches both "Warning" and "warning".
  EXPECT_EQ(log.find("arning"), std::string::npos) << log;

  const StageDef &d = g.stage;
  EXPECT_STREQ(d.displayName, "Demo Stage");
  EXPECT_EQ(d.targetVersion, 0x1000000u);
  EXPECT_EQ(d.coord.scaleX, 2.0f);
  EXPECT_EQ(d.shadowIntensity, 96);
  // The stage keeps the colour as a mapped screen value, so the expected one has to go through the
  // same mapping rather than be written as RGB.
  EXPECT_EQ(d.shadowColor, ScreenMapRGB(12, 8, 40));
  EXPECT_EQ(d.shadowFadeRange[0], -180);
  EXPECT_GT(d.reflectionIntensity, 0);
  EXPECT_EQ(d.music.kind, kBgmModule) << "the stage plays a tracker module";
  EXPECT_STREQ(d.music.fileName, "stages/demo.mod");

  // The layers in file order.
  BGSet *bg = g.stageBG;
  ASSERT_NE(bg, nullptr);
  ASSERT_EQ(bg->layers->count, 9);
  struct Expect {
    const char *name;
    int type, layerNo, tileX, id, linked;
  } layers[] = {
      {"sky", kBGLayerNormal, 0, 1, 0, 0},      {"clouds", kBGLayerNormal, 0, 1, 0, 0},
      {"birds", kBGLayerAnim, 0, 0, 1, 0},      {"far hills", kBGLayerNormal, 0, 1, 0, 0},
      {"near hills", kBGLayerNormal, 0, 0, 0, 0}, {"beacon", kBGLayerNormal, 0, 0, 2, 1},
      {"sails", kBGLayerAnim, 0, 0, 0, 1},      {"floor", kBGLayerParallax, 0, 1, 0, 0},
      {"front grass", kBGLayerNormal, 1, 1, 0, 0},
  };
  // The row count comes from the table, but the assertion of 9 layers above does not: a layer
  // added to the stage needs both a row and a new count, or indexes here would miss it.
  for (int n = 0; n < (int)(sizeof layers / sizeof layers[0]); n++) {
    const Expect &e = layers[n];
    const BGLayer &layer = s.Layer(n);
    SCOPED_TRACE(e.name);
    EXPECT_EQ(layer.type, e.type);
    EXPECT_EQ(layer.layerNo, e.layerNo);
    EXPECT_EQ(layer.tileX, e.tileX);
    EXPECT_EQ(layer.id, e.id);
    EXPECT_EQ(layer.positionLink, e.linked);
  }
  // Farther layers follow the camera less; the grass in front more than it.
  EXPECT_GT(s.Layer(0).deltaX, s.Layer(3).deltaX);
  EXPECT_GT(s.Layer(3).deltaX, s.Layer(4).deltaX);
  // At -1 a layer moves exactly one unit against each unit of camera travel. Below that it outruns
  // the camera, which makes the grass seem nearer than the fighters' ground.
  EXPECT_LT(s.Layer(8).deltaX, -1.0f);
  EXPECT_LT(s.Layer(1).velocityX, 0.0f) << "the clouds drift";
  EXPECT_EQ(s.Layer(1).blend, kBlendAddAlpha);
  // The floor's rows widen from the far edge to the near one.
  const BGLayer &floor = s.Layer(7);
  ASSERT_NE(floor.rowWidths, nullptr);
  EXPECT_EQ(floor.rowWidths[0], 400);
  EXPECT_EQ(floor.rowWidths[floor.spriteHeight - 1], 662);

  // Two controller groups: the flock is carried across, the beacon blinks.
  ASSERT_EQ(bg->ctrlCount, 4);
  // The first two controllers belong to the birds (id 1) and the last two to the beacon (id 2),
  // matching the ids in the layer table. The -1 in second place ends the list, so one id is
  // addressed.
  const int types[] = {kBGCtrlPosSet, kBGCtrlVelSet, kBGCtrlVisible, kBGCtrlVisible};
  for (int i = 0; i < 4; i++) {
    EXPECT_EQ(bg->ctrls[i].type, types[i]) << i;
    EXPECT_EQ(bg->ctrls[i].ids[0], i < 2 ? 1 : 2) << i;
    EXPECT_EQ(bg->ctrls[i].ids[1], -1) << i;
  }
}

TEST(DemoStage, ControllersMoveTheFlockAndBlinkTheBeacon) {
  DemoStageScope s;
  TextCopy(Game->stageFile, sizeof Game->stageFile, "stages/demo.def");
  ASSERT_EQ(StageLoad(), 1) << GameErrorText();
  BGSet *bg = Game->stageBG;
  BGSetReset(bg);
  // These are references into the loaded set, so every step below shows through them; a reload
  // would leave them dangling.
  const BGLayer &birds = s.Layer(2), &beacon = s.Layer(5), &sails = s.Layer(6);
  ASSERT_NE(sails.anim, nullptr);
  const AnimElem *firstSail = sails.anim->currentElem;
  bool beaconWasOff = false;
  for (int tick = 0; tick < 100; tick++) {
    // The step comes before the checks, so at tick 40 the set has been stepped 41 times. The
    // beacon is dark from tick 40 to 79 and lit at 80, a loop of 80 ticks.
    BGSetStep(bg);
    if (tick == 40) {
      EXPECT_EQ(beacon.visible, 0) << "off from tick 40";
      beaconWasOff = true;
    }
    if (tick == 79) {
      EXPECT_EQ(beacon.visible, 0);
    }
    if (tick == 80) {
      EXPECT_EQ(beacon.visible, 1) << "on again as the loop starts over";
    }
  }
  EXPECT_TRUE(beaconWasOff);
  EXPECT_NEAR(birds.ctrlOffsetX, 50.0f, 0.01f) << "half a unit a tick";
  // This holds as long as 100 steps don't end on the first element again, so a change to the
  // sails' timing can break it without the sails standing still.
  EXPECT_NE(sails.anim->currentElem, firstSail) << "the sails turn";
  // Ticks 100 to 1200 make 1101 more steps, 1201 in total. Without a restart the offset would be
  // 600.5; 0.5 means the position was set to 0 and moved once in the last step.
  for (int tick = 100; tick <= 1200; tick++) BGSetStep(bg);
  EXPECT_NEAR(birds.ctrlOffsetX, 0.5f, 0.01f) << "the flock starts over";
}

// Every pixel of a 640 x 480 screen is drawn by some layer, wherever the
// camera stands within the stage's bounds: with a clear colour no layer uses,
// none of it shows.
TEST(DemoStage, LayersCoverTheScreenAtTheCameraBounds) {
  DemoStageScope s;
  TextCopy(Game->stageFile, sizeof Game->stageFile, "stages/demo.def");
  ASSERT_EQ(StageLoad(), 1) << GameErrorText();
  const StageDef &d = Game->stage;
  BGSet *bg = Game->stageBG;
  SprArchive *target = ScreenTargetCreate(640, 480);
  ASSERT_NE(target, nullptr);
  ScreenTargetSelect(target);
  bg->clearColour[0] = 255;
  bg->clearColour[1] = 0;
  bg->clearColour[2] = 255;
  BGSetReset(bg);
  // Mapping folds the colour to 16 bits, the form the pixels are read in below. Several RGB
  // colours share that value, so art close to this magenta would count as uncovered.
  const int sentinel = ScreenMapRGB(255, 0, 255);
  BGSetScale(bg, 2.0f, 2.0f);
  const float xs[] = {(float)d.boundLeft, 0.0f, (float)d.boundRight};
  const float ys[] = {(float)d.boundHigh, (float)d.boundLow};
  for (float x : xs)
    for (float y : ys) {
      BGSetUpdate(bg, x, y, 0.0f, 0.0f);
      // Layer number 0 is drawn before 1, so the front grass, the one layer numbered 1, lands on
      // top. Both passes are needed before the pixels are counted.
      BGSetDraw(bg, 0);
      BGSetDraw(bg, 1);
      SDL_Surface *surface = ScreenTargetSurface(target, 0);
      int uncovered = 0, firstRow = -1;
      // The pitch is in bytes and may include padding, so the row start is found on a byte pointer
      // before the cast to 16-bit pixels.
      for (int r = 0; r < 480; r++)
        for (int c = 0; c < 640; c++)
          if (((const uint16_t *)((const unsigned char *)surface->pixels + r * surface->pitch))[c] == sentinel) {
            uncovered++;
            if (firstRow < 0) firstRow = r;
          }
      EXPECT_EQ(uncovered, 0) << "camera " << x << "," << y << ": first at row " << firstRow;
    }
  // The target is deselected before it is freed, so the screen code is not left drawing into
  // released memory.
  ScreenTargetSelect(nullptr);
  SprArchiveFree(target);
}

}  // namespace
