// The developer's view of a running match: collision boxes over the fight and
// the frame counters with the state of one chosen player at the bottom.
#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

// Shows collision boxes and rows of text on top of a match. DebugDrawClsnBoxes places each box
// around a given point, scaled and if asked mirrored, with grey edges beneath the coloured shape.
// DebugDrawText fills a DebugLine for each row, whose Add keeps the text within its buffer, and
// draws the rows at fixed distances from the bottom of the screen. Its slot is one more than the
// player number it prints, and 0 or less shows nothing.
void DebugDrawClsnBoxes(const ClsnList *list, float x, float y, float scaleX, float scaleY, int colour, int flags,
                        int fill) {
  if (!list || !list->boxes || scaleX == 0.0f || scaleY == 0.0f) return;
  // Bit 0 mirrors x around the given point: at scale 1, x 100 with a box of 10..30 gives 90 and
  // 70, so x1 can end up right of x2.
  const float mirror = (flags & 1) ? -1.0f : 1.0f;
  const int grey = ScreenMapRGB(32, 32, 32);
  // The smaller of the two, so a count beyond the capacity isn't followed.
  const int count = list->count < list->capacity ? list->count : list->capacity;
  for (int i = 0; i < count; i++) {
    const ClsnBox &b = list->boxes[i];
    const int x1 = (int)(x + (float)b.x1 * scaleX * mirror), y1 = (int)(y + (float)b.y1 * scaleY);
    const int x2 = (int)(x + (float)b.x2 * scaleX * mirror), y2 = (int)(y + (float)b.y2 * scaleY);
    ScreenHLineSub(x1, x2, y1, grey);
    ScreenHLineSub(x1, x2, y2, grey);
    ScreenVLineSub(y1, y2, x1, grey);
    ScreenVLineSub(y1, y2, x2, grey);
    if (fill)
      ScreenFillRectAdd(x1, y1, x2, y2, colour);
    else
      ScreenDrawRectAdd(x1, y1, x2, y2, colour);
  }
}

namespace {

constexpr int kDebugLineSize = 256;

// A line being built: each appended part is cut to the room left.
struct DebugLine {
  char text[kDebugLineSize] = {};
  int length = 0;
  void Add(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    if (length >= kDebugLineSize - 1) return;
    va_list args;
    va_start(args, format);
    const int n = vsnprintf(text + length, (size_t)(kDebugLineSize - length), format, args);
    va_end(args);
    // vsnprintf returns the length it wanted, not what it wrote: at length 250 an n of 20 is cut
    // to 5, which leaves length at 255, on the terminator.
    if (n > 0) length += n < kDebugLineSize - length ? n : kDebugLineSize - 1 - length;
  }
};

void DrawLine(const DebugLine &line, int x, int y, int r, int g, int b) {
  FontDrawText(line.text, Game->objects.smallFont, (float)x, (float)y, 1.0f, 1.0f, kFontAlignLeft, 0, r, g, b);
}

}  // namespace

void DebugDrawText(int slot) {
  if (slot <= 0 || !Game) return;
  GameVars &g = *Game;
  const int h = ScreenTargetHeight;
  DebugLine frames;
  const float fps = TimerUpdateFps();
  frames.Add("Frames: %i (%.1f FPS)", g.runtime.gameTime, fps > 0.0f ? (double)fps : 0.0);
  DrawLine(frames, 10, h - 39, 256, 256, 256);
  DebugLine speed;
  // A digit for a fixed skip: 3 gives '3'.
  const char skip = g.runtime.frameSkip == kFrameSkipAuto ? 'a' : (char)('0' + g.runtime.frameSkip);
  speed.Add("VRet: %i, Speed: %i, Skip: %c", g.vretrace, g.runFlags.speedUp, skip);
  DrawLine(speed, 110, h - 39, 256, 256, 256);

  Player *p = PlayerAt(slot);
  if (!p || !p->Active) {
    DebugLine off;
    off.Add("Player %i Disabled", slot - 1);
    DrawLine(off, 10, h - 31, 200, 200, 220);
    return;
  }
  DebugLine name;
  // The number in brackets shows when the id differs: slot 5 with id 57 prints "57 (4)".
  if (p->Id == slot - 1)
    name.Add("%s %i", p->Name, p->Id);
  else
    name.Add("%s %i (%i)", p->Name, p->Id, slot - 1);
  // Set while the player runs another's states; the state line below is then tinted as well, even
  // if the owner isn't found.
  const bool inOwner = p->Owner.states != nullptr;
  if (inOwner) {
    const int no = p->Owner.ownerNo;
    const Player *owner = PlayerAt(no);
    if (owner) name.Add(" (in %s %i's state rc)", owner->Name, owner->Id);
  }
  DrawLine(name, 10, h - 31, 200, 200, 220);

  DebugLine anim;
  // -1 stays on show where there is no animation, action or current element.
  int action = -1, group = -1, number = -1, elem = 0, elems = 0, time = 0, total = 0;
  if (const AnimInst *a = p->Anim) {
    const Table *actions = a->set ? a->set->actions : nullptr;
    const AnimAction *act = actions ? TableGet<AnimAction>(actions, a->actionSlot) : nullptr;
    if (act) {
      action = actions->slots[a->actionSlot].key2;
      elems = act->elementCount;
      total = act->totalTime;
    }
    if (a->currentElem) {
      group = a->currentElem->group;
      number = a->currentElem->number;
    }
    elem = a->elemIndex + 1;
    time = a->actionTicks;
  }
  anim.Add("ActionID: %i; Spr: %i,%i; Elemno: %i/%i; Time: %i/%i", action, group, number, elem, elems, time, total);
  if (p->InvalidAction) anim.Add(" (invalid)");
  DrawLine(anim, 10, h - 24, 256, 256, p->UsingOwnerAnims ? 128 : 256);

  DebugLine state;
  state.Add("State no: %i; Ctrl: %i; Type: %i; Movetype %i; Time: %i", p->StateNo, p->Ctrl, p->StateType, p->MoveType,
            p->StateTime - 1);
  // States below 200 that weren't found aren't marked.
  if (!p->StateFound && p->StateNo >= 200) state.Add(" (invalid)");
  DrawLine(state, 10, h - 17, 256, 256, inOwner ? 128 : 256);

  ClipboardDraw(g.objects.smallFont, g.debugText, 50);
  ClipboardDraw(g.objects.smallFont, p->Clip, h - 10);
}
