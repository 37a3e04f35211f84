// frontend: what the folder's own files share and no other folder calls: the
// motif loader reads the screen groups and frees the select grid through
// these, and the readers of both build their side keys the same way.
#ifndef KORVA_GAME_FRONTEND_FRONTEND_LOCAL_H
#define KORVA_GAME_FRONTEND_FRONTEND_LOCAL_H

#include "game/app/app.h"
#include "game/frontend/frontend.h"
#include "game/players/players.h"

// The screen groups of the system definition, each logged: [Title Info] and
// [Option Info]; then (after [Select Info]) [VS Screen] to [End Credits]. 1,
// or 0 when a required group is missing (its message in the game error text).
int MotifTitleOptionRead(TxtParse *text);
int MotifScreensRead(TxtParse *text);
// Frees every cell's portraits and the grid; null grid ignored.
void SelectGridFree(SelectInfo *info);

// A key of one side: "p<side>" and the suffix ("p2" + ".name.font").
struct SideKey {
  char text[128];
  SideKey(int side, const char *suffix) { TextFormat(text, sizeof text, "p%i%s", side, suffix); }
  operator const char *() const { return text; }
};

// "x,y" of key into x and y, each held within the content range; fields the
// value does not give keep theirs.
inline void MotifReadPair(TxtParse *text, const char *key, int32_t *x, int32_t *y) {
  GameGetBoundedPair(text, key, x, y);
}

// The portraits every character carries in its sprites, group 9000.
enum CharPortrait {
  kPortraitSmall = 0,    // the select grid's
  kPortraitBig = 1,      // the select and versus screens'
  kPortraitVictory = 2,  // the victory screen's
};

// Reads the element of prefix; when that defines nothing it becomes the
// character's portrait sprite (9000, number) at scale 1, and the result is 1
// (the caller then reads the keys of that fallback).
inline int MotifPortraitRead(TxtParse *text, ElemDef &e, const char *prefix, CharPortrait number) {
  ElemDefRead(&e, prefix, text);
  if (e.kind != kElemNone) return 0;
  e.kind = kElemSprite;
  e.ref = 9000;
  e.subRef = number;
  e.scaleX = e.scaleY = 1.0f;
  return 1;
}

// The value of key held within the content range, at least 1 (1 when absent).
inline int32_t MotifReadAtLeastOne(TxtParse *text, const char *key) {
  int32_t value = 0;
  GameGetBoundedInt(text, key, &value);
  return value < 1 ? 1 : value;
}

// Draws a motif element of layer 0 through the system explod pool at (x, y)
// in motif coordinates (the screen reloads the motif before its first frame): sprites from the archive given (the motif's when
// null), scaled by the motif scale x extraScale.
void MotifElemDraw(const ElemDef &def, SprArchive *sprites, int x, int y, float extraScale);
// The debug text ring, while the debug display is on (in attract runs only
// when the motif asks for it).
void MotifDebugRingDraw();

// ============================================================================
// Menu screens (title, options, key configuration)
// ============================================================================

// With sound on and [Sound] pausebgmondefocus set, the main track pauses while
// the window has no focus and resumes when it has it again; a paused stream
// fades one step.
void MenuMusicFocus();
// A motif sound, when sound is on and its group is not -1.
inline void MenuPlaySnd(const SndPair &snd) { SndPlayIfEnabled(Game->motif.sounds, snd.group, snd.number); }
// The grey level of a lit menu row: t = 4 x frame, rising 32..95 and falling back.
inline int MenuPulse(int frame) {
  const int t = 4 * frame;
  return ((t % 128) + 128) % 128 < 64 ? 32 + ((t % 64) + 64) % 64 : 95 - ((t % 64) + 64) % 64;
}
// An RGB565 colour of channels on a 0..256 scale (256 taken as 255).
inline int MenuColour(int r, int g, int b) {
  auto c = [](int v) { return v < 0 ? 0 : v > 255 ? 255 : v; };
  return PalPack565(c(r), c(g), c(b));
}
// A menu's background once per frame: positioned for a still camera and stepped.
inline void MenuBGStep(BGSet *bg) {
  if (!bg) return;
  BGSetUpdate(bg, 0.0f, 0.0f, 0.0f, 0.0f);
  BGSetStep(bg);
}
// Draws the background's layer group (0 back, 1 front) at motif scale.
inline void MenuBGDraw(BGSet *bg, int group) {
  if (!bg) return;
  const float s = Game->motif.coord.scaleX;
  BGSetScale(bg, s, s);
  BGSetDraw(bg, group);
}
// The frame's mapped input as button bits of the game keys, the player in *player.
int MenuButtons(int *player);
// The joystick code that counts as Esc for pads of the type that has one.
constexpr int kMenuPadEscCode = 11;
constexpr int kMenuPadEscType = 22;
// The frame's raw joystick code stands for Esc (either player's pad type has it).
inline bool MenuPadEsc(int joy) {
  return joy == kMenuPadEscCode &&
         (Game->input.p1JoyType == kMenuPadEscType || Game->input.p2JoyType == kMenuPadEscType);
}

#endif
