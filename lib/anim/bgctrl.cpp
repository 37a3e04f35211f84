// Background controllers: the [<P>CtrlDef] and [<P>Ctrl] groups, read into
// the set, and their effects on the layers once per tick.
#include <cstdlib>
#include <string>

#include "lib/anim/anim.h"
#include "lib/anim/bgtext.h"

namespace {

struct CtrlTypeName {
  const char *name;
  int type;
};

const CtrlTypeName kCtrlTypes[] = {
    {"null", kBGCtrlNull},     {"visible", kBGCtrlVisible}, {"enable", kBGCtrlEnable}, {"posset", kBGCtrlPosSet},
    {"velset", kBGCtrlVelSet}, {"posadd", kBGCtrlPosAdd},   {"veladd", kBGCtrlVelAdd}, {"anim", kBGCtrlAnim},
    {"sinx", kBGCtrlSinX},     {"siny", kBGCtrlSinY},       {"dummy", kBGCtrlDummy},
};

// Matching ignores case; -1 tells ReadCtrl that the name is unknown.
int CtrlTypeOf(const char *name) {
  for (const CtrlTypeName &t : kCtrlTypes)
    if (StrEqualNoCase(name, t.name)) return t.type;
  return -1;
}

// "ctrlid" of the current group: the values read, then -1. 0 when absent.
int ReadIds(TxtParse *text, int32_t *ids) {
  int v[kBGCtrlIdMax];
  for (int &x : v) x = -1;
  const int n = TxtParseGetFormat(text, "ctrlid", "%i,%i,%i,%i,%i,%i,%i,%i,%i,%i", &v[0], &v[1], &v[2], &v[3],
                                  &v[4], &v[5], &v[6], &v[7], &v[8], &v[9]);
  // Without the key, ids is left untouched. Otherwise it needs room for the values plus the
  // closing -1.
  if (n <= 0) return 0;
  for (int i = 0; i < n; i++) ids[i] = v[i];
  ids[n] = -1;
  return n;
}

// Starts from a blank record so that nothing carries over from an earlier definition. Without keys
// the result never loops (-1) and selects every layer (first id -1). It serves the controllers
// that follow until the next definition.
void ReadDefinition(TxtParse *text, BGCtrl *def) {
  *def = BGCtrl{};
  def->loopTime = -1;
  def->ids[0] = -1;
  TxtParseGetInt(text, "looptime", &def->loopTime);
  ReadIds(text, def->ids);
}

// One controller group (the current group); 0 with the message.
int ReadCtrl(TxtParse *text, const BGCtrl &def, BGCtrl *ctrl, int index, int count, const char *header) {
  *ctrl = def;
  // A missing list, or one beginning with -1, takes the ids of the definition. They are copied
  // again because ReadIds may have overwritten them.
  if (ReadIds(text, ctrl->ids) <= 0 || ctrl->ids[0] == -1)
    std::memcpy(ctrl->ids, def.ids, sizeof ctrl->ids);
  const char *typeName = TxtParseGetValue(text, "type");
  if (!typeName) {
    LibErrorSet("\n%i/%i %s: Missing \"type\" parameter.", index, count, header);
    return 0;
  }
  const int type = CtrlTypeOf(typeName);
  if (type < 0) {
    LibErrorSet("\n%s: Invalid type: ", typeName);
    return 0;
  }
  ctrl->type = type;
  int first = 0, last = 0, loop = def.loopTime;
  const int n = TxtParseGetFormat(text, "time", "%i,%i,%i", &first, &last, &loop);
  // A single number means one tick: "10" runs from 10 to 10, while "10,20,60" runs from 10 to 20
  // and loops at 60. Without a third number the loop time of the definition stands.
  if (n == 1) last = first;
  ctrl->firstTick = first;
  ctrl->lastTick = last;
  ctrl->loopTime = loop;
  switch (type) {
    case kBGCtrlVisible:
    case kBGCtrlEnable:
    case kBGCtrlAnim:
      TxtParseGetInt(text, "value", &ctrl->value);
      break;
    case kBGCtrlPosSet:
    case kBGCtrlVelSet:
    case kBGCtrlPosAdd:
    case kBGCtrlVelAdd:
      // Zero is a valid value for an axis, so a separate marker records that the key was absent,
      // and Apply then leaves that axis alone.
      ctrl->x = kBGCtrlAbsent;
      ctrl->y = kBGCtrlAbsent;
      TxtParseGetFloat(text, "x", &ctrl->x);
      TxtParseGetFloat(text, "y", &ctrl->y);
      break;
    case kBGCtrlSinX:
    case kBGCtrlSinY:
      // The sine types reuse x as the amplitude and y as the period, which is how Apply reads
      // them.
      TxtParseGetFormat(text, "value", "%f,%f,%f", &ctrl->x, &ctrl->y, &ctrl->phase);
      break;
    default:
      break;
  }
  return 1;
}

// An empty list, with -1 first, selects every layer. Otherwise the layer's id must be in the list,
// which ends at -1 or when the array is full.
bool Selects(const BGCtrl &ctrl, const BGLayer *layer) {
  if (ctrl.ids[0] == -1) return true;
  for (int i = 0; i <= kBGCtrlIdMax && ctrl.ids[i] != -1; i++)
    if (ctrl.ids[i] == layer->id) return true;
  return false;
}

void Apply(const BGCtrl &c, BGLayer *layer) {
  const bool hasX = c.x != kBGCtrlAbsent, hasY = c.y != kBGCtrlAbsent;
  switch (c.type) {
    case kBGCtrlVisible: layer->visible = c.value; break;
    case kBGCtrlEnable: layer->enabled = c.value; break;
    case kBGCtrlPosSet:
      if (hasX) layer->ctrlOffsetX = c.x;
      if (hasY) layer->ctrlOffsetY = c.y;
      break;
    case kBGCtrlVelSet:
      if (hasX) layer->ctrlVelX = c.x;
      if (hasY) layer->ctrlVelY = c.y;
      break;
    case kBGCtrlPosAdd:
      if (hasX) layer->ctrlOffsetX += c.x;
      if (hasY) layer->ctrlOffsetY += c.y;
      break;
    case kBGCtrlVelAdd:
      if (hasX) layer->ctrlVelX += c.x;
      if (hasY) layer->ctrlVelY += c.y;
      break;
    case kBGCtrlAnim:
      if (layer->type == kBGLayerAnim && layer->anim) {
        AnimInstChangeAction(layer->anim, c.value);
        // AnimInstChangeAction does not rewind an action that is already playing, so the restart
        // is what makes the controller begin it afresh.
        AnimInstRestart(layer->anim);
      }
      break;
    case kBGCtrlSinX:
      layer->sinAmpX = c.x;
      layer->sinPeriodX = c.y;
      layer->sinPhaseX = c.phase;
      break;
    case kBGCtrlSinY:
      layer->sinAmpY = c.x;
      layer->sinPeriodY = c.y;
      layer->sinPhaseY = c.phase;
      break;
    default:
      break;
  }
}

}  // namespace

// Reads all controllers into a new array and gives it to the set at the end. On an error the set
// keeps its former controllers. With no controller groups it succeeds without changing the set.
int BGCtrlLoad(const char *prefix, BGSet *set, TxtParse *text) {
  if (!set || !text) return 0;
  if (!prefix) prefix = "";
  // Only the groups the walk below recognises are counted: a name such as
  // [BGCtrlX] begins like a controller group but is none.
  int count = 0;
  for (int g = 0; g < text->groupCount; g++)
    if (BGGroupIs(text->lines[text->groups[g]], prefix, "ctrl")) count++;
  if (count == 0) return 1;
  BGCtrl *ctrls = (BGCtrl *)UtilCalloc((size_t)count, sizeof(BGCtrl));
  if (!ctrls) return 0;
  // Applies to controllers that come before the first definition group: no loop, all layers.
  BGCtrl def{};
  def.loopTime = -1;
  def.ids[0] = -1;
  int n = 0;
  // Starts the walk at the first group again, wherever earlier reading left the parser.
  text->currentGroup = -1;
  while (n < count) {
    const char *header = TxtParseNextGroup(text);
    if (!header) break;
    if (BGGroupIs(header, prefix, "ctrldef")) {
      ReadDefinition(text, &def);
    } else if (BGGroupIs(header, prefix, "ctrl")) {
      if (!ReadCtrl(text, def, &ctrls[n], n, count, header)) {
        std::free(ctrls);
        return 0;
      }
      n++;
    }
  }
  std::free(set->ctrls);
  set->ctrls = ctrls;
  set->ctrlCount = n;
  return 1;
}

// Controllers act in the order they were read, so a later one has the last word on a value both
// set in the same tick. The set's time is read here but not advanced.
void BGCtrlStep(BGSet *set) {
  if (!set) return;
  for (int i = 0; i < set->ctrlCount; i++) {
    BGCtrl &c = set->ctrls[i];
    // Both ends of the range count. A controller with time -1 has first and last at -1, which its
    // timer does not meet when counting up from 0; it acts on the tick when the set's own time is
    // 0.
    const bool active = (c.firstTick <= c.timer && c.timer <= c.lastTick) || (c.firstTick == -1 && set->time == 0);
    if (active)
      for (auto [slot, layer] : TableUsed<BGLayer>(set->layers))
        if (Selects(c, layer)) Apply(c, layer);
    // Wraps instead of overflowing when it never loops.
    c.timer = (int32_t)((uint32_t)c.timer + 1u);
    // Compared after the increment, so a loop time of 60 gives timer values 0 to 59.
    if (c.loopTime != -1 && c.timer >= c.loopTime) c.timer = 0;
  }
}
