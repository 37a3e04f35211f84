// script: the parameter blocks of the state controllers that keep one (hit
// definitions, palette effects, screen shakes, explods, after-images,
// projectiles, hit overrides, sounds, helpers and pauses) and the codes
// their keys are decoded into. Types only (included by script_types.h).
//
// Index of this file:
//   Hit definition, palette effect and screen shake controller parameters
//   Explod controller parameters
//   AfterImage controller parameters
//   Projectile and HitOverride controller parameters
//   PlaySnd, Helper and Pause controller parameters
#ifndef KORVA_GAME_SCRIPT_SCRIPT_CTRLPARAMS_H
#define KORVA_GAME_SCRIPT_SCRIPT_CTRLPARAMS_H

#include <cstdint>

#include "game/script/script_expr.h"

// ============================================================================
// Hit definition, palette effect and screen shake controller parameters
// ============================================================================

// Hit attribute bits ("attr", "reversal.attr"): state letters, then attack kinds.
enum HitAttrBits : int32_t {
  kHitAttrStand = 1, kHitAttrCrouch = 2, kHitAttrAir = 4,
  kHitAttrNA = 8, kHitAttrSA = 16, kHitAttrHA = 32,
  kHitAttrNT = 64, kHitAttrST = 128, kHitAttrHT = 256,
  kHitAttrNP = 512, kHitAttrSP = 1024, kHitAttrHP = 2048,
  kHitAttrStates = 7,       // the three state bits
  kHitAttrThrows = 448,     // NT, ST, HT
  kHitAttrSpecials = 1168,  // SA, ST, SP
  kHitAttrHypers = 2336,    // HA, HT, HP
};

// Hit and guard flag bits ("hitflag", "guardflag").
enum HitFlagBits : int32_t {
  kHitFlagFall = 1,       // set only from a non-zero "fall"
  kHitFlagDefault = 2,    // cleared by "-"
  kHitFlagHigh = 4, kHitFlagLow = 8, kHitFlagAir = 16, kHitFlagFalling = 32,
  kHitFlagDown = 64, kHitFlagP = 128, kHitFlagPlus = 256,
  kHitFlagDefaultSet = 62,  // hitflag when absent: M, A, F with the default bit
};

// Animation kinds (animtype, air.animtype, fall.animtype).
enum HitAnimType : int32_t {
  kHitAnimLight = 0, kHitAnimMedium = 1, kHitAnimHard = 2,
  kHitAnimBack = 3, kHitAnimUp = 4, kHitAnimDiagUp = 5,
};

// Hit heights (ground.type, air.type).
enum HitHeight : int32_t {
  kHitHeightNone = 0, kHitHeightHigh = 1, kHitHeightLow = 2, kHitHeightTrip = 3,
};

// Priority kinds of a hit definition.
enum HitPriorityKind : int32_t { kHitPriorityHit = 0, kHitPriorityMiss = 1, kHitPriorityDodge = 2 };

// Where a PalFX block's effect goes (SCtrlPalFXParams::target).
enum PalFXTarget : int32_t {
  kPalFXTargetOwn = 0,     // the player's own effect (PalFX, and a hit's)
  kPalFXTargetBG = 1,      // the stage background's (BGPalFX)
  kPalFXTargetScreen = 2,  // the whole screen's (AllPalFX)
};

// The block of the PalFX, BGPalFX and AllPalFX controllers, and a hit
// definition's palette effect. Every field an int expression but target.
struct SCtrlPalFXParams {
  int32_t target;  // PalFXTarget
  Expr time;
  Expr color;
  Expr add[3];
  Expr mul[3];
  Expr sinAdd[3];
  Expr invertAll;
  Expr period;     // the fourth value of "sinadd"
};

// The block of the EnvShake controller, and a hit definition's two shakes.
struct SCtrlEnvShakeParams {
  Expr time;             // int
  Expr dir;              // int; read and kept, never evaluated
  Expr freq;             // float, degrees per tick
  Expr ampl;             // int, the character's units
  Expr phase;            // float, degrees
  int32_t phaseDefaulted;  // 1 when the text had no phase key
};

// The block of the HitDef and ReversalDef controllers. Every Expr is
// evaluated when the controller runs; the ints are decoded at load time.
struct SCtrlHitDefParams {
  int32_t affectTeam;  // 1 friend, 2 enemy, 3 both
  int32_t attr;        // HitAttrBits
  Expr id, chainId, noChainId[2];
  Expr kill, guardKill, fallKill, hitOnce;
  Expr airJuggle;
  Expr damage, guardDamage, getPower, guardGetPower, givePower, guardGivePower;
  Expr p2ShakeTime, p1PauseTime;  // "pausetime" in reverse order
  Expr numHits;
  Expr hitSoundGroup, hitSoundNumber;
  int32_t hitSoundSource;         // 1 the common sounds ("F"), 0 the character's ("S")
  Expr guardSoundGroup, guardSoundNumber;
  int32_t guardSoundSource;
  int32_t guardFlag, hitFlag;     // HitFlagBits
  Expr priority;
  int32_t priorityKind;           // HitPriorityKind
  Expr p1StateNo, p2StateNo, p2GetP1State;
  Expr p2BindTime;                // the last value of "snap"
  Expr p1SprPriority, p2SprPriority;
  int32_t animType;               // HitAnimType
  Expr forceStand, forceNoFall;
  int32_t forceStandGiven;
  int32_t reversalAttr;           // ReversalDef only; 0 for a HitDef
  Expr fallDamage;
  int32_t fallAnimType;
  Expr fallXVelocity, fallYVelocity;  // floats
  Expr fallRecover, fallRecoverTime;
  SCtrlEnvShakeParams fallEnvShake;
  Expr fall;
  Expr sparkNo;
  int32_t sparkNoOwn;             // 1: from the character's own animations
  Expr guardSparkNo;
  int32_t guardSparkNoOwn;
  Expr sparkX, sparkY;
  Expr p1Facing, p1GetP2Facing;
  Expr minDistX, minDistY, maxDistX, maxDistY;
  Expr p2Facing;
  int32_t groundType;             // HitHeight
  Expr groundHitTime, groundSlideTime;
  Expr groundVelX, groundVelY;    // floats
  Expr groundCornerPushVelOff;    // float
  int32_t airType, airAnimType;
  Expr airHitTime, airFall;
  Expr airVelX, airVelY, airCornerPushVelOff;  // floats
  Expr downBounce, downHitTime;
  Expr downVelX, downVelY, downCornerPushVelOff;  // floats
  Expr guardVel;                  // float
  Expr guardHitTime, guardSlideTime, guardCtrlTime, guardDist;
  Expr guardP2ShakeTime, guardP1PauseTime;
  Expr guardCornerPushVelOff, airGuardVelX, airGuardVelY;  // floats
  Expr airGuardCtrlTime;
  Expr airGuardCornerPushVelOff, yAccel;  // floats
  SCtrlPalFXParams palFX;         // target always kPalFXTargetOwn
  SCtrlEnvShakeParams envShake;
};

// ============================================================================
// Explod controller parameters
// ============================================================================

// The parameter block that Explod and ModifyExplod share. Every field an
// expression but fightAnim, posType and trans. In a ModifyExplod block a
// parameter the controller left out holds the not-given marker (an int
// INT32_MIN, a float -FLT_MAX), and the explod keeps its field.
struct SCtrlExplodParams {
  Expr id;
  Expr anim;
  int32_t fightAnim;            // "anim" began with F: the fight screen's effect animations
  Expr posX, posY;
  Expr velX, velY;              // floats
  Expr accelX, accelY;          // floats
  Expr randomX, randomY;
  Expr superMove;
  Expr superMoveTime;
  Expr pauseMoveTime;
  Expr removeTime;
  Expr scaleX, scaleY;          // floats
  int32_t posType;              // PosType, or the int marker: not given
  Expr bindTime;
  Expr sprPriority;
  Expr onTop;
  Expr facing;
  Expr vFacing;
  Expr shadowR, shadowG, shadowB;
  Expr ownPal;
  Expr removeOnGetHit;
  Expr ignoreHitPause;
  int32_t trans;                // blend code (-1 none, -2 an unknown name), or the int marker
  Expr alphaSrc, alphaDst;
};

// ============================================================================
// AfterImage controller parameters
// ============================================================================

// The block of the AfterImage controller, and of a projectile's trail. Every
// field an expression but trans; the three-value fields are r, g, b.
struct SCtrlAfterImageParams {
  Expr time;
  Expr length;
  Expr timeGap;
  Expr frameGap;
  Expr palColor;
  Expr palInvertAll;
  Expr palBright[3];
  Expr palContrast[3];
  Expr palPostBright[3];
  Expr palAdd[3];
  Expr palMul[3];               // floats
  int32_t trans;                // blend code (0 none, -2 an unknown name)
  Expr alphaSrc, alphaDst;
};

// ============================================================================
// Projectile and HitOverride controller parameters
// ============================================================================

// The Projectile block: every field an expression but posType, the hit
// definition and the trail block (null: no trail).
struct SCtrlProjectileParams {
  Expr projId;
  Expr offsetX, offsetY;
  int32_t posType;  // p1 0, front 1, back 2, left 3, right 4, p2 5
  Expr projRemove;
  Expr projRemoveTime;
  Expr projMissTime;
  Expr projEdgeBound;
  Expr projStageBound;
  Expr projHeightBoundLow, projHeightBoundHigh;
  Expr projHits;
  Expr projPriority;
  Expr projAnim;
  Expr projHitAnim;
  Expr projRemAnim;
  Expr projCancelAnim;
  Expr projShadow[3];  // r, g, b
  Expr projSprPriority;
  Expr velX, velY;
  Expr velMulX, velMulY;
  Expr remVelX, remVelY;
  Expr accelX, accelY;
  Expr projScaleX, projScaleY;
  Expr superMoveTime;
  Expr pauseMoveTime;
  SCtrlHitDefParams hitDef;
  SCtrlAfterImageParams *afterImage;
};

// The HitOverride block (the slot is the controller's first slot).
struct SCtrlHitOverrideParams {
  int32_t attr;  // attribute bits
  Expr stateNo;
  Expr time;
  Expr forceAir;
};

// ============================================================================
// PlaySnd, Helper and Pause controller parameters
// ============================================================================

// The PlaySnd block. A key left out leaves its expression empty (0), but
// channel (-1) and freqMul (1.0).
struct SCtrlPlaySndParams {
  Expr channel;      // the player's channel 0..31; -1 any free channel
  Expr group;        // "value", first number
  Expr number;       // "value", second number
  Expr volume;       // added to the configured sample volume
  int32_t source;    // 0 the character's sounds, 1 the fight screen's common sounds ("F" prefix)
  Expr lowPriority;  // not 0: a channel still playing is not interrupted
  Expr freqMul;      // float; checked only, the rate never changes
  Expr loop;         // evaluated only; every sample plays once
  int32_t absPan;    // 1 when "abspan" is given
  Expr pan;          // "abspan", else "pan": stereo offset in game units
};

// The Helper block. Every Expr is evaluated by the spawn in the parent's
// context; a size expression left out holds kParamNotGivenInt (or
// kParamNotGivenFloat), which keeps the parent's constant.
constexpr int kHelperNameSize = 48;  // a player's Name: 47 characters and the end
struct SCtrlHelperParams {
  char name[kHelperNameSize];  // "name", quotes removed, at most 47 characters; empty: named after the parent
  Expr id;                     // int, 0
  int32_t helperType;          // HelperKind ("helpertype")
  Expr posX, posY;             // "pos", ints
  int32_t posType;             // PosType ("postype"), kPosP1
  Expr facing;                 // int, 1
  Expr stateNo;                // int, 0
  Expr keyCtrl;                // int, 0
  Expr ownPal;                 // int, 0
  Expr superMoveTime;          // int, 0
  Expr pauseMoveTime;          // int, 0
  Expr sizeXScale, sizeYScale;                  // floats
  Expr sizeGroundBack, sizeGroundFront;         // the size ints
  Expr sizeAirBack, sizeAirFront;
  Expr sizeHeight, sizeProjDoScale;
  Expr sizeHeadPosX, sizeHeadPosY;
  Expr sizeMidPosX, sizeMidPosY;
  Expr sizeShadowOffset;
};

// The Pause block, and the first part of the SuperPause block.
struct SCtrlPauseParams {
  Expr time;           // int, 0 (SuperPause: 30)
  Expr moveTime;       // int, 0
  Expr endCmdBufTime;  // int, 0
  Expr pauseBG;        // int, 1
};

// The SuperPause block.
struct SCtrlSuperPauseParams {
  SCtrlPauseParams pause;
  int32_t animSource;   // 1 the fight screen's effects ("F", the default), 0 the character's own ("S")
  Expr anim;            // int, 100
  Expr posX, posY;      // floats, the character's units
  Expr darken;          // int, 1
  Expr p2DefMul;        // float, 0.0: the rules value
  Expr powerAdd;        // int, 0
  Expr unhittable;      // int, 1
  int32_t soundSource;  // 1 the fight screen's sounds ("F", the default), 0 the character's own
  Expr soundGroup;      // int, -1: no sound
  Expr soundNumber;     // int, 0
};

#endif
