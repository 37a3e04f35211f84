// The HitOverride controller: the attack attributes a slot takes, the state
// it sends the player to, and for how long; the run picks the slot.
#include <cstdlib>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script.h"
#include "game/script/script_local.h"

// Parsing stores attr as a plain number but keeps the state, time and forceair values as
// expressions, which are evaluated whenever the controller runs. The run then writes the results
// into one of the player's override slots. A bad attr or a failed parameter read fails the parse,
// while an illegal state, time or slot at run time is replaced with a warning.
int SCtrlHitOverrideParse(TxtParse *text, SCtrlHitOverrideParams *b, CharDef *def) {
  if (!b) return 0;
  b->attr = 0;
  if (const char *attr = TxtParseGetValue(text, "attr")) {
    b->attr = ParamParseHitAttr(attr, nullptr);
    if (b->attr < 0) {
      TextFormat(GameErrorText(), kErrorTextSize, "Invalid attr: %s", attr);
      return 0;
    }
  }
  return ParamGetInt("stateno", text, &b->stateNo, def, -1) && ParamGetInt("time", text, &b->time, def, 1) &&
         ParamGetInt("forceair", text, &b->forceAir, def, 0);
}

// Overwrites the slot without checking whether an override is already active there. A null player
// only silences the warnings here.
void SCtrlHitOverrideApply(HitOverrideSlot *slot, Player *player, const SCtrlHitOverrideParams *b) {
  if (!slot || !b) return;
  int32_t stateNo = ExprEvalInt(player, &b->stateNo, 0);
  if (stateNo < -1) {
    if (player) WarnPlayer(player, "Illegal hitoverride stateno.");
    stateNo = -1;
  }
  int32_t time = ExprEvalInt(player, &b->time, 0);
  // -1 is kept, but anything lower becomes 1, not -1 as for the state number: -5 is stored as 1.
  if (time < -1) {
    if (player) WarnPlayer(player, "Illegal hitoverride time.");
    time = 1;
  }
  slot->active = 1;
  slot->attr = b->attr;
  slot->stateNo = stateNo;
  slot->time = time;
  slot->forceAir = ExprEvalInt(player, &b->forceAir, 0);
}

namespace {

int ParseBlock(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  if (!SCtrlHitOverrideParse(text, static_cast<SCtrlHitOverrideParams *>(ctrl->Block), def)) return 0;
  // The slot number stays outside the block; RunHitOverride reads it back as parameter 0.
  return ParamGetInt("slot", text, &ctrl->Params[0], def, 0);
}

void FreeBlock(void *block) {
  auto *b = static_cast<SCtrlHitOverrideParams *>(block);
  // The expressions live inside the block, so they must be released before it.
  ExprFree(&b->stateNo);
  ExprFree(&b->time);
  ExprFree(&b->forceAir);
  std::free(block);
}

int RunHitOverride(Player *player, SCtrl *ctrl, StateRelations *) {
  if (!player) return 0;
  int32_t slot = SCtrlInt(player, ctrl, 0);
  // Keeps the array index in bounds; a slot of -1 overwrites slot 0.
  if (slot < 0 || slot >= kHitOverrideSlots) {
    WarnPlayer(player, "illegal override slot: 0 assumed");
    slot = 0;
  }
  SCtrlHitOverrideApply(&player->GetHit.HitOverrides[slot], player,
                        static_cast<const SCtrlHitOverrideParams *>(ctrl->Block));
  return 0;
}

const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"hitoverride", 120, (int32_t)sizeof(SCtrlHitOverrideParams), ParseBlock, RunHitOverride, FreeBlock,
     "\nError parsing HitOverride"},
};

}  // namespace

const SCtrlFamily SCtrlHitOverrideFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
