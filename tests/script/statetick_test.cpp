// The player state tick: the stuck-loop guard, hit pause, friction, landing,
// the KO with its voice, training revival; and the bounds, bindings, screen
// position and ground dust around it.
#include <SDL.h>
#include <SDL_mixer.h>

#include <cmath>

#include "tests/anim/anim_fixture.h"
#include "tests/script/script_fixture.h"
#include "tests/sound/sound_test_util.h"

namespace {

// The harness's match on a stage from -1000 to 1000 with the camera held at
// 0 and no pause running; p1 is the player under test.
struct TickMatch {
  SCtrlHarness h;
  Player *p;
  TickMatch() : p(h.m.p1) {
    GameVars &g = *Game;
    g.stage.coord.scaleX = 1.0f;
    g.stage.leftBound = -1000;
    g.stage.rightBound = 1000;
    g.match.pauseIndex = kPauseNone;
    g.motif.coord.scaleX = 1.0f;
    for (Player *q : {h.m.p1, h.m.p2, h.m.helper}) {
      q->Const[kConstDataDefence].i = 100;
      q->Const[kConstDataFallDefenceMul].f = 1.0f;
      q->Const[kConstMoveStandFriction].f = 1.0f;
      q->Const[kConstMoveCrouchFriction].f = 1.0f;
      q->LastScreenPosX = -32000.0f;
    }
  }
  ~TickMatch() {
    InputKeyState[SDLK_ESCAPE] = 0;
    LibQuitRequested = 0;
  }
  bool Load(const std::string &states) {
    const bool ok = h.LoadStates(states);
    EXPECT_TRUE(ok) << h.s.error;
    return ok;
  }
  // Puts p in a state it has already entered (no entry settings).
  void Enter(int stateNo, int physics, int stateType = kStateTypeStand, int moveType = kMoveTypeIdle) {
    p->StateNo = stateNo;
    p->StateTime = 1;
    p->Physics = physics;
    p->StateType = stateType;
    p->MoveType = moveType;
  }
  void Tick() {
    StatePlayerTick(p);
    Game->runtime.gameTime++;
  }
};

// A statedef of one controller that does nothing.
std::string Plain(int stateNo, const std::string &keys = "") {
  const std::string no = std::to_string(stateNo);
  return "[Statedef " + no + "]\n" + keys + "[State " + no + ", 1]\ntype = Null\ntrigger1 = 1\n";
}

// Two states that change into each other for ever, counting their runs in var(0).
const char *const kStatePair =
    "[Statedef 0]\n[State 0, 1]\ntype = VarAdd\ntrigger1 = 1\nv = 0\nvalue = 1\n"
    "[State 0, 2]\ntype = ChangeState\ntrigger1 = 1\nvalue = 1\n"
    "[Statedef 1]\n[State 1, 1]\ntype = VarAdd\ntrigger1 = 1\nv = 0\nvalue = 1\n"
    "[State 1, 2]\ntype = ChangeState\ntrigger1 = 1\nvalue = 0\n";

TEST(StateTick, StuckStatePairIsFatalAfterTheLoopLimitUnlessEscapeIsHeld) {
  {
    TickMatch t;
    ASSERT_TRUE(t.Load(kStatePair));
    FatalHook hook;
    std::string message;
    try {
      t.Tick();
    } catch (const FatalExit &e) {
      message = e.message;
    }
    EXPECT_NE(message.find("State machine stuck in loop (stopped after 2500 loops): "), std::string::npos) << message;
    EXPECT_NE(message.find(" for Alpha\nCheck your states for infinite ChangeState loops."), std::string::npos);
    EXPECT_EQ(t.p->Var[0], 1 + 2501) << "the first run and 2,501 re-runs";
  }
  for (int escape : {1, 0}) {
    SCOPED_TRACE(escape ? "Escape held" : "close requested");
    TickMatch t;
    ASSERT_TRUE(t.Load(kStatePair));
    if (escape) InputKeyState[SDLK_ESCAPE] = 1;
    else LibQuitRequested = 1;
    Game->runtime.gameTime = 7;
    FatalHook hook;
    EXPECT_NO_THROW(StatePlayerTick(t.p));
    EXPECT_EQ(t.p->Var[0], 1);
    EXPECT_EQ(t.p->LastTick, 7) << "the rest of the tick still ran";
  }
}

TEST(StateTick, HitPauseFreezesMotionTimeAndBuiltInStates) {
  TickMatch t;
  ASSERT_TRUE(t.Load(std::string("[Statedef 5110]\n[State 5110, 1]\ntype = VarAdd\ntrigger1 = 1\nv = 0\nvalue = 1\n"
                     "[State 5110, 2]\ntype = VarAdd\ntrigger1 = 1\nv = 1\nvalue = 1\nignorehitpause = 1\n") +
                     Plain(5120)));
  t.Enter(5110, kPhysicsNone, kStateTypeLie);
  t.p->VelX = 4.0f;
  t.p->GetHit.RecoverTime = 1;
  t.p->HitPausePending = 2;
  for (int tick = 0; tick < 2; tick++) t.Tick();
  EXPECT_EQ(t.p->PosX, 0.0f);
  EXPECT_EQ(t.p->StateTime, 1);
  EXPECT_EQ(t.p->StateNo, 5110);
  EXPECT_EQ(t.p->GetHit.RecoverTime, 1);
  EXPECT_EQ(t.p->Var[0], 0);
  EXPECT_EQ(t.p->Var[1], 2) << "ignorehitpause controllers run";
  // The match counts the pause down; then the player moves and lies out its recover time.
  t.p->HitPauseTime = 0;
  t.Tick();
  EXPECT_EQ(t.p->PosX, 4.0f);
  EXPECT_EQ(t.p->StateNo, 5120);
}

TEST(StateTick, StandFrictionStopsBelowTheScreenWidthStep) {
  struct Case {
    float width, vel, after;
  } cases[] = {{640, 1.9f, 0.0f},          {640, 2.0f, 2.0f},           {640, -1.9f, 0.0f},
               {640, -2.0f, -2.0f},        {320, 1.9f, 1.9f},           {320, 0.9f, 0.0f},
               // Past the int range, either way, a velocity is far from stopping.
               {640, -3.0e9f, -3.0e9f},    {640, 3.0e9f, 3.0e9f},       {640, -INFINITY, -INFINITY}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.width << " " << c.vel);
    TickMatch t;
    Game->config.gameCoord[0] = c.width;
    t.Enter(0, kPhysicsStand);
    t.p->VelX = c.vel;
    t.Tick();
    EXPECT_EQ(t.p->VelX, c.after);
  }
}

TEST(StateTick, LandingEntersJumpLandAndMovesTwice) {
  {
    TickMatch t;
    ASSERT_TRUE(t.Load("[Statedef 52]\ntype = S\nphysics = N\n"
                       "[State 52, 1]\ntype = VarAdd\ntrigger1 = 1\nv = 0\nvalue = 1\n"));
    t.Enter(50, kPhysicsAir, kStateTypeAir);
    t.p->VelX = 3.0f;
    t.p->VelY = 0.5f;
    t.Tick();
    EXPECT_EQ(t.p->StateNo, 52);
    EXPECT_EQ(t.p->PrevStateNo, 50);
    EXPECT_EQ(t.p->Var[0], 1);
    EXPECT_EQ(t.p->PosX, 6.0f);
    EXPECT_EQ(t.p->PosY, 1.0f);
    EXPECT_EQ(t.p->StateTime, 1);
  }
  // State 105 never lands; a missing 52 warns and the tick ends all the same.
  TickMatch u;
  u.Enter(105, kPhysicsAir, kStateTypeAir);
  u.p->VelY = 0.5f;
  u.Tick();
  EXPECT_EQ(u.p->StateNo, 105);
  u.Enter(50, kPhysicsAir, kStateTypeAir);
  u.h.m.ClearWarnings();
  u.Tick();
  EXPECT_EQ(u.p->StateNo, 52);
  EXPECT_NE(u.h.m.Warnings().find("changed to invalid state 52 (from state 50)"), std::string::npos);
}

TEST(StateTick, NoKOKeepsAZeroLifePlayerAliveOtherwiseItFallsIntoTheKOState) {
  for (int noko : {1, 0}) {
    SCOPED_TRACE(noko);
    TickMatch t;
    ASSERT_TRUE(t.Load(Plain(5030)));
    t.Enter(0, kPhysicsNone);
    t.p->Life = 0;
    t.p->Ctrl = 1;
    Game->match.assertFlags[kMatchAssertNoKO] = (uint8_t)noko;
    Game->match.assertFlags[kMatchAssertNoKOSnd] = 1;
    t.Tick();
    EXPECT_EQ(t.p->Alive, noko);
    if (noko) {
      EXPECT_EQ(t.p->StateNo, 0);
      continue;
    }
    EXPECT_EQ(t.p->StateNo, 5030);
    EXPECT_EQ(t.p->Ctrl, 0);
    EXPECT_EQ(t.p->KOTime, 1);
    EXPECT_FLOAT_EQ(t.p->GetHit.XVel, -5.6f);
    EXPECT_FLOAT_EQ(t.p->GetHit.YVel, -7.0f);
    EXPECT_EQ(t.p->GetHit.Fall, 1);
  }
}

// A player knocked out far beyond the left edge of the int range: its KO
// voice is placed at the screen's far left and the knock-out goes on.
TEST(StateTick, AKnockOutBeyondTheIntRangeStillFalls) {
  TickMatch t;
  ASSERT_TRUE(t.Load(Plain(5030)));
  t.Enter(0, kPhysicsNone);
  t.p->Life = 0;
  t.p->PosX = t.p->ScreenX = -3.0e9f;
  t.Tick();
  EXPECT_EQ(t.p->StateNo, 5030);
}

// Sound on for the game block, the character's list holding a short 11,0
// and a long voice sample 1,0.
struct KOSound {
  SndList *list = nullptr;
  explicit KOSound(CharDef &chr) {
    EXPECT_EQ(SndOpen(8), 1) << SDL_GetError();
    list = SndListCreate(4);
    EXPECT_EQ(SndListAdd(list, ChunkFromBytes(ToneWav(300)), 11, 0), 1);
    EXPECT_EQ(SndListAdd(list, ChunkFromBytes(ToneWav(3000)), 1, 0), 1);
    chr.Sounds = list;
    chr.Volume = 0;
    Game->sound.soundEnabled = 1;
    Game->sound.wavVolume = 255;
    Game->config.stereoEffects = 1;
    Game->config.panningWidth = 240;
  }
  ~KOSound() {
    SndStopAll();
    SndListFree(list);
    SndClose();
  }
};

TEST(StateTick, KOStopsTheVoiceAndPlaysTheKOSample) {
  TickMatch t;
  ASSERT_TRUE(t.Load(Plain(5030)));
  KOSound sound(t.h.m.chars[0]);
  // The audio thread mixes nothing: a started sample stays playing.
  SDL_PauseAudio(1);
  ASSERT_GE(SndPlayForOwner(t.p->PlayerNo + 1000, sound.list, 1, 0), 0);
  t.Enter(0, kPhysicsNone);
  t.p->Life = 0;
  t.Tick();
  EXPECT_EQ(SndChannelFindOwner(t.p->PlayerNo + 1000), -1) << "the voice channel is stopped";
  const SndSample *sample = (const SndSample *)TableFindItem(sound.list->samples, 11, 0);
  ASSERT_NE(sample, nullptr);
  int playing = 0;
  for (int n = 0; n < SndChannelCount; n++) {
    const SndChannel &c = SndChannels[n];
    if (c.chunk == sample->chunk && c.mixerChannel >= 0 && Mix_Playing(c.mixerChannel)) playing++;
  }
  EXPECT_EQ(playing, 1);

  // The echo: the same sample again at KOTime 20 and 50, each time quieter.
  Game->sound.wavVolume = 200;
  auto echoVolume = [&] {
    for (int n = 0; n < SndChannelCount; n++)
      if (SndChannels[n].chunk == sample->chunk && SndChannels[n].owner == -1) return SndChannels[n].volume;
    return -1;
  };
  t.p->Const[kConstDataKOEcho].i = 1;
  SndStopAll();
  SndChannelsReap();
  std::vector<int> volumes;
  while (t.p->KOTime < 50) {
    t.Tick();
    if (t.p->KOTime != 20 && t.p->KOTime != 50) continue;
    volumes.push_back(echoVolume());
    SndStopAll();
    SndChannelsReap();
  }
  EXPECT_EQ(volumes, (std::vector<int>{140, 80}));
}

TEST(StateTick, CentredPlayersKOVoiceIsBalanced) {
  const std::string capture = testing::TempDir() + "ko_voice.raw";
  std::vector<int16_t> samples;
  {
    setenv("SDL_AUDIODRIVER", "disk", 1);
    setenv("SDL_DISKAUDIOFILE", capture.c_str(), 1);
    TickMatch t;
    ASSERT_TRUE(t.Load(Plain(5030)));
    KOSound sound(t.h.m.chars[0]);
    t.Enter(0, kPhysicsNone);
    t.p->Life = 0;
    StateUpdateScreenPos(t.p);  // where the last tick left it
    EXPECT_EQ(t.p->ScreenX, 320.0f) << "the player stands in the middle of the screen";
    t.Tick();
    EXPECT_TRUE(WaitUntil([] { return Mix_Playing(-1) == 0; }));
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  samples = ReadCapture(capture);
  double energy = 0;
  const double leftShare = CaptureLeftShare(samples, &energy);
  ASSERT_GT(energy, 1e6) << "the voice was heard";
  EXPECT_NEAR(leftShare, 0.5, 0.02);
}

TEST(StateTick, TrainingRevivesALyingDeadPlayer90TicksOn) {
  TickMatch t;
  ASSERT_TRUE(t.Load(Plain(5150) + Plain(5120)));
  Game->matchSetup.matchType = kMatchTraining;
  t.Enter(5150, kPhysicsNone, kStateTypeLie, kMoveTypeHit);
  t.p->StateTime = 0;
  t.p->Life = 0;
  t.p->Alive = 0;
  for (int tick = 0; tick < 89; tick++) t.Tick();
  EXPECT_EQ(t.p->StateNo, 5150);
  EXPECT_EQ(t.p->Alive, 0);
  t.Tick();
  EXPECT_EQ(t.p->StateNo, 5120);
  EXPECT_EQ(t.p->StateTime, -1);
  EXPECT_EQ(t.p->Life, t.p->LifeMax);
  EXPECT_EQ(t.p->Alive, 1);
}

// ============================================================================
// Bounds, bindings, screen position, dust
// ============================================================================

TEST(StateBounds, BoundHelperFollowsItsParentForItsTime) {
  for (int time : {-1, 3}) {
    SCOPED_TRACE(time);
    TickMatch t;
    Player *helper = t.h.m.helper;
    helper->BindTime = time;
    helper->BindPosX = &t.p->PosX;
    helper->BindOffsetX = 10.0f;
    for (int tick = 1; tick <= 6; tick++) {
      t.p->PosX = (float)(tick * 5);
      StateBindToTargetUpdate(helper);
      const bool bound = time == -1 || tick <= time;
      EXPECT_EQ(helper->PosX, bound ? t.p->PosX + 10.0f : 25.0f) << "tick " << tick;
    }
    EXPECT_EQ(helper->BindTime, time == -1 ? -1 : 0);
  }
}

TEST(StateBounds, ScreenAndStageLimits) {
  struct Case {
    const char *what;
    int gameType, alive, widths;
    float from, to;
  } cases[] = {
      {"inside", 0, 1, 0, 100, 100},
      {"past the right screen edge", 0, 1, 20, 400, 300},
      {"narrower than the two widths: the right limit", 0, 1, 400, 0, -80},
      {"past the stage in game type 1, alive", 1, 1, 0, 5000, 320},
      {"knocked out in game type 1 stays", 1, 0, 0, 5000, 5000},
      {"knocked out in game type 0 is clamped", 0, 0, 0, 5000, 320},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    TickMatch t;
    Game->rules.gameType = c.gameType;
    t.p->Alive = c.alive;
    t.p->ScreenBound = 1;
    t.p->EdgeWidthFront = t.p->EdgeWidthBack = c.widths;
    t.p->PosX = c.from;
    StateClampToStage(t.p);
    StateUpdateScreenPos(t.p);
    EXPECT_EQ(t.p->PosX, c.to);
    EXPECT_EQ(t.p->ScreenX, c.to + 320.0f);
  }
}

TEST(StateBounds, CachedScreenPositionFollowsAKeepInScreenMove) {
  TickMatch t;
  t.p->ScreenBound = 1;
  t.p->PosX = 300.0f;
  StateUpdateScreenPos(t.p);
  EXPECT_EQ(t.p->ScreenX, 620.0f);
  t.p->EdgeWidthFront = 50;  // not one of the remembered inputs
  StateUpdateScreenPos(t.p);
  EXPECT_EQ(t.p->PosX, 270.0f);
  EXPECT_EQ(t.p->ScreenX, 590.0f);
}

// Gives t's player a target table holding p2, hit and bound at the offset
// for time ticks; p2.
Player *BoundTarget(TickMatch &t, int32_t x, int32_t y, int32_t time) {
  Player *target = t.h.m.p2;
  t.p->Targets = TableCreate(kPlayerTargetSlots, sizeof(TargetEntry));
  TargetEntry entry{};
  entry.Target = target;
  entry.BindX = x;
  entry.BindY = y;
  entry.BindTime = time;
  EXPECT_GE(TableAdd(t.p->Targets, &entry, target->Id, 0), 0);
  target->MoveType = kMoveTypeHit;
  return target;
}

TEST(StateTick, TargetBindingHoldsAHitTargetAtItsOffset) {
  TickMatch t;
  Player *target = BoundTarget(t, 30, -10, 2);
  t.p->PosX = 100.0f;
  t.p->Facing = -1;
  t.p->VelX = 2.0f;
  StatePlayerTick(t.p);
  EXPECT_EQ(target->PosX, 72.0f) << "the holder moved first";
  EXPECT_EQ(target->PosY, -10.0f);
  EXPECT_EQ(target->VelX, 2.0f);
  EXPECT_EQ(target->GetHit.BoundBy, t.p);
  EXPECT_EQ(target->PosFreeze, 1);
  // The holder ran in this game tick and binds it: the binding stands, and
  // the target does not move by its own velocity.
  StatePlayerTick(target);
  EXPECT_EQ(target->GetHit.BoundBy, t.p);
  EXPECT_EQ(target->PosX, 72.0f);
  // The second tick spends the bind time; on the third the target is let go.
  for (int tick = 2; tick <= 3; tick++) {
    Game->runtime.gameTime++;
    StatePlayerTick(t.p);
    StatePlayerTick(target);
    EXPECT_EQ(target->GetHit.BoundBy, tick == 2 ? t.p : nullptr) << "tick " << tick;
  }
  EXPECT_EQ(target->PosX, 76.0f) << "bound at 74, then moving by the velocity it was given";
  TableFree(t.p->Targets);
  t.p->Targets = nullptr;
}

// A bind offset at the int minimum (TargetBind's truncated place far to the
// left) held by a holder facing left: the target is placed that far to the
// right, the mirrored offset taken as a float.
TEST(StateTick, ABindOffsetAtTheIntMinimumIsMirroredWithTheFacing) {
  TickMatch t;
  Player *target = BoundTarget(t, INT32_MIN, 0, 2);
  t.p->Facing = -1;
  StatePlayerTick(t.p);
  EXPECT_EQ(target->PosX, 2147483648.0f);
  TableFree(t.p->Targets);
  t.p->Targets = nullptr;
}

struct DustMatch : TickMatch {
  SlotArchive sprites{2};
  SetPtr anims = ParseAnim(ActionText(120, {3, 4}));
  DustMatch() {
    Game->explods = ExplodPoolCreate(8, nullptr);
    Game->fightDef.fightfxAnims = anims.get();
    Game->fightDef.fightfxSprites = &sprites.archive;
    Game->fightDef.fightfxScale = 2.0f;
    MatchQuoteRandomSeed(5);
    Game->runtime.gameRandom = RandomGen{1234, 16807, 2147483647u};
  }
  ~DustMatch() {
    ExplodPoolFree(Game->explods);
    Game->explods = nullptr;
  }
};

TEST(StateBounds, DustOnLandingEveryThirdTickFromTheMatchGenerator) {
  DustMatch d;
  d.Enter(0, kPhysicsNone);
  for (int timer = 0; timer < 6; timer++) {
    Game->match.roundStateTimer = timer;
    StateGroundDust(d.p);
  }
  EXPECT_EQ(Game->explods->activeCount, 0) << "standing makes no dust";
  d.p->StateNo = 52;
  StateUpdateScreenPos(d.p);
  const RandomGen before = Game->match.matchRandom;
  for (int timer = 0; timer < 7; timer++) {
    Game->match.roundStateTimer = timer;
    StateGroundDust(d.p);
  }
  EXPECT_EQ(Game->explods->activeCount, 3) << "ticks 0, 3 and 6";
  EXPECT_EQ(Game->runtime.gameRandom.state, 1234u) << "the game generator is untouched";
  const RandomGen after = Game->match.matchRandom;
  Game->match.matchRandom = before;
  for (int n = 0; n < 6; n++) MatchQuoteRandom();
  EXPECT_EQ(Game->match.matchRandom.state, after.state) << "two match draws a puff";
  const Explod &e = Game->explods->records[0];
  EXPECT_EQ(e.stageSpace, 1);
  EXPECT_EQ(e.removeTime, 7);
  EXPECT_EQ(e.scaleX, 2.0f);
  EXPECT_EQ(e.anim->priority, 10);
  // Screen position plus camera, up to one unit off each way.
  EXPECT_GE(e.posX, 319.0f);
  EXPECT_LE(e.posX, 321.0f);
  EXPECT_GE(e.posY, -1.0f);
  EXPECT_LE(e.posY, 1.0f);
}

}  // namespace
