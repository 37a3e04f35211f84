// Statedefs and state tables: the statedef groups of a character's state
// files, each with the controller groups that follow it, read into the
// character's state table (the first definition of a number wins), and the
// players a state runs with.
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

constexpr const char kStatedefPrefix[] = "statedef ";
constexpr int kStatedefPrefixLength = 9;
constexpr const char kStatePrefix[] = "state ";
constexpr size_t kGroupNameMax = 255;  // the longest group name the look-up by name takes

bool IsStatedefHeader(const char *header) { return StrPrefixMatchNoCase(header + 1, kStatedefPrefix); }
bool IsStateHeader(const char *header) { return StrPrefixMatchNoCase(header + 1, kStatePrefix); }

// A controller's label: the number after the first comma of its header, -1
// without a comma.
int LabelOf(const char *header) {
  const char *comma = std::strchr(header, ',');
  return comma ? ScriptReadDecimal(comma + 1) : -1;
}

// A letter key's code by its value's first character (case ignored): letters
// and codes side by side. 1 with *out set, 1 for an absent key (*out kept),
// or 0 with message (which holds one %s for the value).
int ReadLetterKey(TxtParse *text, const char *key, const char *letters, const int32_t *codes, int32_t *out,
                  const char *message) {
  const char *value = TxtParseGetValue(text, key);
  if (!value) return 1;
  const char *at = value[0] ? std::strchr(letters, ScriptUpper(value[0])) : nullptr;
  if (!at) {
    TextFormat(GameErrorText(), kErrorTextSize, message, value);
    return 0;
  }
  *out = codes[at - letters];
  return 1;
}

// The statedef group's keys into sd, in their order.
int ReadKeys(TxtParse *text, StateDef *sd, CharDef *def) {
  static const int32_t kTypeCodes[] = {kStateTypeStand, kStateTypeCrouch, kStateTypeAir, kStateTypeLie,
                                       kStateTypeUnchanged};
  static const int32_t kMoveCodes[] = {kMoveTypeIdle, kMoveTypeAttack, kMoveTypeHit, kMoveTypeUnchanged};
  static const int32_t kPhysicsCodes[] = {kPhysicsStand, kPhysicsCrouch, kPhysicsAir, kPhysicsNone,
                                          kPhysicsUnchanged};
  sd->Type = kStateTypeStand;
  sd->MoveType = kMoveTypeIdle;
  sd->Physics = kPhysicsNone;
  ExprSetFloat(&sd->VelSetX, kParamNotGivenFloat);
  ExprSetFloat(&sd->VelSetY, kParamNotGivenFloat);

  if (!ReadLetterKey(text, "type", "SCALU", kTypeCodes, &sd->Type, "State type \"%s\" not valid")) return 0;
  if (!ReadLetterKey(text, "movetype", "IAHU", kMoveCodes, &sd->MoveType, "State movetype \"%s\" not valid"))
    return 0;
  if (!ParamGetInt("juggle", text, &sd->Juggle, def, -1) || !ParamGetInt("facep2", text, &sd->FaceP2, def, 0) ||
      !ParamGetInt("hitdefpersist", text, &sd->HitDefPersist, def, 0) ||
      !ParamGetInt("hitcountpersist", text, &sd->HitCountPersist, def, 0) ||
      !ParamGetInt("movehitpersist", text, &sd->MoveHitPersist, def, 0))
    return 0;
  if (const char *value = TxtParseGetValue(text, "sprpriority")) {
    sd->HasSprPriority = 1;
    if (!ExprCompile(value, &sd->SprPriority, def, nullptr, kExprExpectInt)) return 0;
  }
  if (!ReadLetterKey(text, "physics", "SCANU", kPhysicsCodes, &sd->Physics, "State physics \"%s\" not valid"))
    return 0;
  if (const char *value = TxtParseGetValue(text, "velset")) {
    const char *end = nullptr;
    ParamGetExprList(value, "ff", def, &end, &sd->VelSetX, &sd->VelSetY);
    // Older characters wrote more after the pair; it is ignored for them.
    const uint32_t version = def ? def->EngineVersion : kEngineVersion;
    if (end && *end && version >= kSCtrlVersion10) return 0;
  }
  return ParamGetInt("ctrl", text, &sd->Ctrl, def, -1) && ParamGetInt("anim", text, &sd->Anim, def, -1) &&
         ParamGetInt("poweradd", text, &sd->PowerAdd, def, 0);
}

void StateDefFree(StateDef *sd) {
  for (auto [slot, ctrl] : TableUsed<SCtrl>(sd->Controllers)) SCtrlFree(ctrl);
  TableFree(sd->Controllers);
  Expr *exprs[] = {&sd->Juggle, &sd->FaceP2, &sd->HitDefPersist, &sd->HitCountPersist, &sd->MoveHitPersist,
                   &sd->SprPriority, &sd->VelSetX, &sd->VelSetY, &sd->Ctrl, &sd->Anim, &sd->PowerAdd};
  for (Expr *e : exprs) ExprFree(e);
  *sd = StateDef{};
}

// Selects the group a statedef reads: the language-qualified one, else the
// first of its own name, else (a name too long to look up) its own group.
int SelectStatedefGroup(TxtParse *text, const std::string &name, int own) {
  if (TxtParseFindGroup(text, name.c_str()) >= 0) return 1;
  if (name.size() > kGroupNameMax) return TxtParseSelectGroup(text, own) >= 0;
  return 0;
}

// Adds the statedefs of text to list (which has room for count more).
int AddStatedefs(TxtParse *text, Table *list, int count, CharDef *def) {
  int added = 0;
  for (int g = 0; g < text->groupCount && added < count; g++) {
    const char *header = text->lines[text->groups[g]];
    if (!IsStatedefHeader(header)) continue;
    added++;
    const int number = ScriptReadDecimal(header + 1 + kStatedefPrefixLength);
    TxtParseSelectGroup(text, g);
    StateDef sd{};
    int parsed;
    {
      GameErrorScope scope("\nError in %s", header);
      parsed = StateDefParse(text, &sd, header, def);
    }
    if (!parsed) {
      TextAppendF(GameErrorText(), kErrorTextSize, "\nError in %s", header);
      return 0;
    }
    if (TableAdd(list, &sd, number, 0) < 0) {
      StateDefFree(&sd);
      return 0;
    }
  }
  return 1;
}

}  // namespace

int StateDefParse(TxtParse *text, StateDef *out, const char *header, CharDef *def) {
  *out = StateDef{};
  const int remembered = text->currentGroup;
  const size_t length = std::strlen(header);
  const std::string name(header + 1, length >= 2 ? length - 2 : 0);
  if (!SelectStatedefGroup(text, name, remembered)) {
    TextFormat(GameErrorText(), kErrorTextSize, "Can't access %s", header);
    return 0;
  }
  const int selected = text->currentGroup;
  int count = 0;
  while (selected + 1 + count < text->groupCount && IsStateHeader(text->lines[text->groups[selected + 1 + count]]))
    count++;
  if (count == 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Need at least one state controller");
    return 0;
  }
  out->Controllers = TableCreate(count, sizeof(SCtrl));
  if (!out->Controllers) return 0;
  ScriptCleanup cleanup([&] { StateDefFree(out); });

  const int number = ScriptReadDecimal(header + 1 + kStatedefPrefixLength);
  if (number >= 0 && !ReadKeys(text, out, def)) return 0;
  for (int i = 0; i < count; i++) {
    const int group = selected + 1 + i;
    const char *ctrlHeader = text->lines[text->groups[group]];
    TxtParseSelectGroup(text, group);
    int parsed;
    {
      GameErrorScope scope("\nError parsing %s", ctrlHeader);
      parsed = SCtrlParse(text, out->Controllers, LabelOf(ctrlHeader), def);
    }
    if (!parsed) {
      TextAppendF(GameErrorText(), kErrorTextSize, "\nError parsing %s", ctrlHeader);
      return 0;
    }
  }
  TxtParseSelectGroup(text, remembered);
  cleanup.Dismiss();
  return 1;
}

StateTable *StateDefTableLoad(TxtParse *text, CharDef *def) {
  const int count = TxtParseCountGroups(text, kStatedefPrefix);
  if (count == 0) {
    TextCopy(GameErrorText(), kErrorTextSize, "Need at least one statedef");
    return nullptr;
  }
  StateTable *table = (StateTable *)UtilCalloc(1, sizeof(StateTable));
  if (!table) return nullptr;
  // Freed on failure, and when a fatal exit unwinds through a test hook.
  ScriptCleanup cleanup([&] { StateDefTableFree(table); });
  table->Defs = TableCreate(count, sizeof(StateDef));
  if (!table->Defs || !AddStatedefs(text, table->Defs, count, def)) return nullptr;
  cleanup.Dismiss();
  return table;
}

int StateDefTableAppend(TxtParse *text, StateTable *table, CharDef *def) {
  const int count = TxtParseCountGroups(text, kStatedefPrefix);
  if (!table || !table->Defs || count == 0) return 0;
  if (!TableGrow(table->Defs, table->Defs->capacity + count)) return 0;
  return AddStatedefs(text, table->Defs, count, def);
}

void StateDefTableFree(StateTable *table) {
  if (!table) return;
  for (auto [slot, sd] : TableUsed<StateDef>(table->Defs)) StateDefFree(sd);
  TableFree(table->Defs);
  std::free(table);
}

void StateRelationsInit(StateRelations *relations, Player *player) {
  *relations = StateRelations{};
  relations->PowerHolder = player;
  // Leaders and partners only in a table that has every root slot.
  const bool rootSlots = Game && Game->players.players && Game->players.slotCount >= kPlayerRootSlots;
  if (Game && Game->rules.gameType == kGameTypeVersus) {
    relations->Enemy = player->P2;
    if (rootSlots && (player->TeamSide == kTeamSideLeft || player->TeamSide == kTeamSideRight))
      if (Player *leader = PlayerAt(player->TeamSide)) relations->PowerHolder = leader;
  }
  if (rootSlots && !player->IsHelper) {
    // Root slots 1 and 3, 2 and 4 are partners.
    static const int kPartnerOf[kPlayerRootSlots + 1] = {0, 3, 4, 1, 2};
    for (int n = 1; n <= kPlayerRootSlots; n++)
      if (PlayerAt(n) == player) relations->Partner = PlayerAt(kPartnerOf[n]);
  }
  if (player->IsHelper && player->Parent && player->Parent->Id == player->ParentId)
    relations->Parent = player->Parent;
  relations->Root = player->Root;
}
