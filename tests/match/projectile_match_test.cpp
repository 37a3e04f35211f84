// Projectiles in a match of two fixture characters run whole in the headless
// game loop: launched by a Projectile controller in a character's state, one
// flies, hits the other player (damage and a hit spark of the character's
// own), plays its hit animation and leaves; its trail is queued behind it in
// the sprite layer; two launched at each other cancel.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"
#include "tests/match/match_fixture.h"
#include "tests/support/charwrite.h"
#include "tests/support/tempdir.h"

namespace {

// The frame clock: each frame's wait, which comes after its drawing, sleeps
// once; the sleep moves the clock past the next tick (so no frame is late)
// and is where the test looks at the frame.
int64_t clockNow = 0;
std::function<void()> onWait;
const TimerClock kStepClock = {1, 60, [] { return clockNow; }, [](int ms) {
                                 clockNow += (ms + 1) * 60 / 1000 + 1;
                                 if (onWait) onWait();
                               }};

// The projectile's actions (1100 flying, 1101 hit, 1102 removed, 1103
// cancelled), the spark 300, and the states: 1000 fires the attack with a
// trail, 1010 a plain one, 5000 the get-hit state the hit sends to.
const char kAir[] =
    "\n[Begin Action 1100]\n"
    "Clsn2Default: 1\n Clsn2[0] = -4, -4, 4, 4\n"
    "Clsn1Default: 1\n Clsn1[0] = -4, -4, 4, 4\n"
    "0,0, 0,0, 2\n0,1, 0,0, 2\n"
    "\n[Begin Action 1101]\n0,1, 0,0, 3\n0,0, 0,0, 3\n"
    "\n[Begin Action 1102]\n0,1, 0,0, 4\n"
    "\n[Begin Action 1103]\n0,0, 0,0, 5\n"
    "\n[Begin Action 300]\n0,1, 0,0, 8\n";

const char kProjectileKeys[] =
    "projanim = 1100\nprojhitanim = 1101\nprojremanim = 1102\nprojcancelanim = 1103\n"
    "offset = 20, -30\nvelocity = 4, 0\nprojpriority = 1\nprojsprpriority = 3\n"
    "attr = S, SP\ndamage = 50\nanimtype = light\nhitflag = MAF\n"
    "pausetime = 0, 0\nsparkno = S300\nsparkxy = 0, 0\n";

std::string States() {
  return std::string(
             "\n[Statedef 1000]\ntype = S\nphysics = S\nctrl = 0\n"
             "[State 1000, fire]\ntype = Projectile\ntrigger1 = Time = 0\nprojid = 7\n") +
         kProjectileKeys +
         "afterimage.time = 40\nafterimage.length = 6\nafterimage.timegap = 1\nafterimage.framegap = 1\n"
         "[State 1000, done]\ntype = ChangeState\ntrigger1 = Time >= 4\nvalue = 0\nctrl = 1\n"
         "\n[Statedef 1010]\ntype = S\nphysics = S\nctrl = 0\n"
         "[State 1010, fire]\ntype = Projectile\ntrigger1 = Time = 0\nprojid = 8\n" +
         kProjectileKeys +
         "[State 1010, done]\ntype = ChangeState\ntrigger1 = Time >= 4\nvalue = 0\nctrl = 1\n"
         "\n[Statedef 5000]\ntype = S\nmovetype = H\nphysics = N\nctrl = 0\nvelset = 0, 0\n"
         "[State 5000, back]\ntype = ChangeState\ntrigger1 = Time >= 20\nvalue = 0\nctrl = 1\n";
}

// What one frame (seen after its drawing) showed of a projectile.
struct Seen {
  int state = 0, action = -1;
  float x = 0.0f;
  int trailBehind = -1;  // 1: every trail draw queued before the projectile's; -1: no trail queued
};

class ProjectileMatch : public ::testing::Test {
 protected:
  TestTempDir dir;
  TestChdir in{dir.path};

  static void SetUpTestSuite() { MatchFixtureOpenVideo(); }

  void SetUp() override {
    LogResetForTests();
    ASSERT_NO_FATAL_FAILURE(MatchFixtureGame(dir.File("chars/tester")));
    CharFixture fixture = CharFixtureMake();
    fixture.st += States();
    fixture.air += kAir;
    ASSERT_TRUE(CharFixtureWriteFolder(fixture, dir.File("chars/tester")));
    GameVars &g = *Game;
    ASSERT_NO_FATAL_FAILURE(MatchFixtureHeadlessSettings());
    MatchStart();
    ASSERT_NE(P(1), nullptr) << Game->errorText;
    ASSERT_NE(P(2), nullptr) << Game->errorText;
    g.match.controlEnabled = g.match.hitsEnabled = 1;
    // The explods a fight screen's load allocates, the hit sparks among them.
    g.explods = ExplodPoolCreate(g.config.explodMax, g.objects.spriteLayer);
    ASSERT_NE(g.explods, nullptr);
    clockNow = 0;
    onWait = nullptr;
    TimerSetClock(&kStepClock);
    TimerInit();
  }

  void TearDown() override {
    onWait = nullptr;
    TimerSetClock(nullptr);
    TimerInit();
    InputMapShutdown();
    InputKeyShutdown();
    if (Game) {
      ExplodPoolFree(Game->explods);
      Game->explods = nullptr;
    }
    MatchFixtureEndMatch();
  }

  static Player *P(int n) { return Game->players.players[n]; }
  static bool Ready(const Player *p) {
    return Game->match.roundState == kRoundFight && p->StateNo == 0 && p->Ctrl;
  }

  // The player's first projectile in its list, or null.
  static Projectile *FirstProjectile(const Player *p) {
    if (!p->Projectiles) return nullptr;
    for (auto [slot, r] : TableUsed<Projectile>(p->Projectiles->table)) {
      return r;
    }
    return nullptr;
  }

  static int ActionNumber(const AnimInst &inst) {
    if (!inst.set || inst.actionSlot < 0) return -1;
    return inst.set->actions->slots[inst.actionSlot].key2;
  }

  // Where the projectile's own draw and its trail's stand in the sprite
  // layer's drawing order (trail draws carry a palette of their own).
  static int TrailBehind(const Projectile &r) {
    const Table *t = Game->objects.spriteLayer->requests;
    int own = -1, lastTrail = -1;
    for (int i = 0; i < t->count; i++) {
      const SprLayerReq *q = (const SprLayerReq *)TableItem(t, Game->objects.spriteLayer->order[i]);
      if (q->archive != r.anim.archive) continue;
      if (q->palOverride)
        lastTrail = i;
      else if (q->priority == r.sprPriority)
        own = i;
    }
    if (lastTrail < 0) return -1;
    return own > lastTrail ? 1 : 0;
  }

  static Seen Look(const Projectile *r) {
    Seen s;
    if (!r) return s;
    s.state = r->state;
    s.action = ActionNumber(r->anim);
    s.x = r->posX;
    s.trailBehind = TrailBehind(*r);
    return s;
  }
};

TEST_F(ProjectileMatch, FliesHitsWithDamageAndSparkThenPlaysItsHitAnimationBehindItsTrail) {
  std::vector<Seen> seen;
  int fired = 0, lifeBefore = 0, hitFrame = -1, sparks = 0, frame = 0, gone = -1;
  onWait = [&] {
    frame++;
    Player *p1 = P(1), *p2 = P(2);
    if (!fired) {
      if (!Ready(p1) || !Ready(p2)) return;
      lifeBefore = p2->Life;
      PlayerChangeState(p1, 1000);
      fired = 1;
      return;
    }
    const Projectile *r = FirstProjectile(p1);
    if (r) seen.push_back(Look(r));
    if (hitFrame < 0 && p2->Life < lifeBefore) {
      hitFrame = frame;
      for (int i = 0; i < Game->explods->capacity; i++) {
        const Explod &e = Game->explods->records[i];
        if (e.active && e.anim && e.anim->set == p1->Char->Anims && ActionNumber(*e.anim) == 300) sparks++;
      }
    }
    if (!r && !seen.empty() && gone < 0) gone = frame;
    if (gone >= 0 && frame > gone + 2) Game->endGameLoop = 1;
  };
  Game->cmdLine.tickLimit = 1500;
  MatchGameLoop(kGameLoopFight);
  ASSERT_GE(gone, 0) << "the projectile never left the list";
  ASSERT_FALSE(seen.empty());

  // It flies at its velocity, in its flying action, with its trail behind it.
  size_t moving = 0;
  while (moving < seen.size() && seen[moving].state == kProjMoving) moving++;
  ASSERT_GE(moving, 5u);
  for (size_t i = 1; i < moving; i++) {
    EXPECT_NEAR(seen[i].x - seen[i - 1].x, 4.0f, 1e-4) << "frame " << i;
    EXPECT_EQ(seen[i].action, 1100);
  }
  for (size_t i = 2; i < moving; i++) EXPECT_EQ(seen[i].trailBehind, 1) << "frame " << i;

  // The hit: the damage and a spark from the character's own animations.
  ASSERT_GT(hitFrame, 0);
  EXPECT_EQ(lifeBefore - P(2)->Life, 50);
  EXPECT_EQ(sparks, 1);
  EXPECT_TRUE(P(2)->StateNo == 5000 || P(2)->PrevStateNo == 5000);

  // The tick of the hit still shows it flying; from the next one its hit
  // animation plays whole (6 ticks), and then it leaves the list.
  int ending = 0;
  for (size_t i = moving; i < seen.size(); i++) {
    EXPECT_EQ(seen[i].state, kProjSpent);
    EXPECT_EQ(seen[i].action, i == moving ? 1100 : 1101) << "frame " << i;
    ending++;
  }
  EXPECT_EQ(ending, 1 + 6);
  EXPECT_EQ(ProjCountActive(P(1)->Projectiles), 0);
}

TEST_F(ProjectileMatch, TwoLaunchedAtEachOtherCancelAndPlayTheirCancelAnimations) {
  std::vector<Seen> seen[2];
  int fired = 0, lives[2] = {0, 0}, frame = 0, gone = -1;
  onWait = [&] {
    frame++;
    if (!fired) {
      if (!Ready(P(1)) || !Ready(P(2))) return;
      for (int n = 0; n < 2; n++) {
        lives[n] = P(n + 1)->Life;
        PlayerChangeState(P(n + 1), 1010);
      }
      fired = 1;
      return;
    }
    bool any = false;
    for (int n = 0; n < 2; n++)
      if (const Projectile *r = FirstProjectile(P(n + 1))) {
        seen[n].push_back(Look(r));
        any = true;
      }
    if (!any && gone < 0) gone = frame;
    if (gone >= 0 && frame > gone + 2) Game->endGameLoop = 1;
  };
  Game->cmdLine.tickLimit = 1500;
  MatchGameLoop(kGameLoopFight);
  ASSERT_GE(gone, 0) << "the projectiles never left their lists";

  for (int n = 0; n < 2; n++) {
    SCOPED_TRACE(n + 1);
    ASSERT_FALSE(seen[n].empty());
    size_t moving = 0;
    while (moving < seen[n].size() && seen[n][moving].state == kProjMoving) moving++;
    ASSERT_GE(moving, 2u);
    EXPECT_NEAR(seen[n][1].x - seen[n][0].x, n == 0 ? 4.0f : -4.0f, 1e-4);
    // Cancelled where they met, between the players, with no trail.
    EXPECT_LT(seen[n][moving - 1].x, 30.0f);
    EXPECT_GT(seen[n][moving - 1].x, -30.0f);
    // The tick they met still shows them flying; then the cancel animation
    // plays whole (5 ticks).
    int ending = 0;
    for (size_t i = moving; i < seen[n].size(); i++) {
      EXPECT_EQ(seen[n][i].state, kProjCancelled);
      EXPECT_EQ(seen[n][i].action, i == moving ? 1100 : 1103) << "frame " << i;
      EXPECT_EQ(seen[n][i].trailBehind, -1);
      ending++;
    }
    EXPECT_EQ(ending, 1 + 5);
    EXPECT_EQ(P(n + 1)->Life, lives[n]) << "a cancelled projectile hit nobody";
  }
}

}  // namespace
