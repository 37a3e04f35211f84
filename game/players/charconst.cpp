// Character constants and victory quotes: the [Data], [Size], [Velocity] and
// [Movement] groups of a constants file read into CharDef::Const, the names
// the scripts read them by, and the [Quotes] group.
#include <algorithm>
#include <cstdlib>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/players/players.h"

// clang-format off
const TrigConstEntry TrigConstTable[kCharConstCount] = {
  {"data.life", 0, 0},
  {"data.power", 0, 0},
  {"data.attack", 0, 0},
  {"size.attack.z.width.front", 0, 1},
  {"size.attack.z.width.back", 0, 1},
  {"data.airjuggle", 0, 0},
  {"size.attack.dist", 0, 1},
  {"size.proj.attack.dist", 0, 1},
  {"data.defence", 0, 0},
  {"data.fall.defence_mul", 1, 0},
  {"data.liedown.time", 0, 0},
  {"size.xscale", 1, 0},
  {"size.yscale", 1, 0},
  {"size.ground.back", 0, 1},
  {"size.ground.front", 0, 1},
  {"size.air.back", 0, 1},
  {"size.air.front", 0, 1},
  {"size.height", 0, 1},
  {"size.proj.doscale", 0, 0},
  {"size.head.pos.x", 0, 1},
  {"size.head.pos.y", 0, 1},
  {"size.mid.pos.x", 0, 1},
  {"size.mid.pos.y", 0, 1},
  {"size.shadowoffset", 0, 1},
  {"velocity.walk.fwd.x", 1, 1},
  {"velocity.walk.back.x", 1, 1},
  {"velocity.walk.up.x", 1, 1},
  {"velocity.walk.down.x", 1, 1},
  {"velocity.run.fwd.x", 1, 1},
  {"velocity.run.fwd.y", 1, 1},
  {"velocity.run.back.x", 1, 1},
  {"velocity.run.back.y", 1, 1},
  {"velocity.run.down.x", 1, 1},
  {"velocity.run.down.y", 1, 1},
  {"velocity.run.up.x", 1, 1},
  {"velocity.run.up.y", 1, 1},
  {"velocity.jump.y", 1, 1},
  {"velocity.jump.neu.x", 1, 1},
  {"velocity.jump.fwd.x", 1, 1},
  {"velocity.jump.back.x", 1, 1},
  {"velocity.jump.up.x", 1, 1},
  {"velocity.jump.down.x", 1, 1},
  {"velocity.runjump.y", 1, 1},
  {"velocity.runjump.fwd.x", 1, 1},
  {"velocity.runjump.back.x", 1, 1},
  {"velocity.runjump.up.x", 1, 1},
  {"velocity.runjump.down.x", 1, 1},
  {"movement.airjump.num", 0, 0},
  {"movement.airjump.height", 0, 1},
  {"velocity.airjump.y", 1, 1},
  {"velocity.airjump.neu.x", 1, 1},
  {"velocity.airjump.fwd.x", 1, 1},
  {"velocity.airjump.back.x", 1, 1},
  {"velocity.airjump.up.x", 1, 1},
  {"velocity.airjump.down.x", 1, 1},
  {"movement.yaccel", 1, 1},
  {"movement.stand.friction", 1, 0},
  {"movement.crouch.friction", 1, 0},
  {"data.sparkno", 0, 0},
  {"data.guard.sparkno", 0, 0},
  {"data.ko.echo", 0, 0},
  {"size.draw.offset.x", 0, 1},
  {"size.draw.offset.y", 0, 1},
  {"data.intpersistindex", 0, 0},
  {"data.floatpersistindex", 0, 0},
  {"velocity.air.gethit.groundrecover.x", 1, 1},
  {"velocity.air.gethit.groundrecover.y", 1, 1},
  {"velocity.air.gethit.airrecover.mul.x", 1, 0},
  {"velocity.air.gethit.airrecover.mul.y", 1, 0},
  {"velocity.air.gethit.airrecover.add.x", 1, 1},
  {"velocity.air.gethit.airrecover.add.y", 1, 1},
  {"velocity.air.gethit.airrecover.back", 1, 1},
  {"velocity.air.gethit.airrecover.fwd", 1, 1},
  {"velocity.air.gethit.airrecover.up", 1, 1},
  {"velocity.air.gethit.airrecover.down", 1, 1},
  {"movement.stand.friction.threshold", 1, 1},
  {"movement.crouch.friction.threshold", 1, 1},
  {"movement.air.gethit.groundlevel", 1, 1},
  {"movement.air.gethit.groundrecover.ground.threshold", 1, 1},
  {"movement.air.gethit.groundrecover.groundlevel", 1, 1},
  {"movement.air.gethit.airrecover.threshold", 1, 1},
  {"movement.air.gethit.airrecover.yaccel", 1, 1},
  {"movement.air.gethit.trip.groundlevel", 1, 1},
  {"movement.down.bounce.offset.x", 1, 1},
  {"movement.down.bounce.offset.y", 1, 1},
  {"movement.down.bounce.yaccel", 1, 1},
  {"movement.down.bounce.groundlevel", 1, 1},
  {"movement.down.friction.threshold", 1, 1},
};
// clang-format on

namespace {

// A key of a constants group and the constants it fills: one value, or two
// ("x,y") when second is not -1.
struct ConstKey {
  // Spelled as in the file, without the group name, since the lookup works inside the group found
  // last.
  const char *key;
  // Index into CharDef::Const and also into TrigConstTable, whose row tells whether the constant
  // is a float.
  int first;
  // Index of the constant that takes the number after the comma. It must be of the same kind as
  // first, because ReadKey looks up only first's kind before it reads both.
  int second;
};

// How a constant is preset before its key is read.
enum ConstDefaultKind {
  kDefaultNone,    // zero, or a required key
  kDefaultPlain,   // the value as it stands
  kDefaultScaled,  // S(value): given for a 320-wide screen, in the character's units
};

// One preset row. SetDefaults writes it whether or not the file has the key, so a table must be
// applied before its optional keys are read, or it would wipe out the file's values.
struct ConstDefault {
  // Same numbering as ConstKey::first: a place in CharDef::Const and in TrigConstTable.
  int index;
  // A ConstDefaultKind. Only kDefaultScaled changes the value; the other kinds store it as
  // written.
  int kind;
  // Held as a float even for integer constants; SetDefaults converts it when the table row says
  // integer.
  float value;
};

// The presets of the Data, Size, Velocity (get-hit recovery) and Movement
// groups, set when the group's required keys have been read.
constexpr ConstDefault kDataDefaults[] = {
    {kConstDataPower, kDefaultPlain, 3000}, {kConstDataKOEcho, kDefaultPlain, 1},
    {kConstDataIntPersistIndex, kDefaultPlain, 60}, {kConstDataFloatPersistIndex, kDefaultPlain, 40},
};
// Both halves of attack.z.width, head.pos and mid.pos have their own row, so a file that gives one
// number keeps the preset for the other: "head.pos = 0" gives x 0 and leaves y at the scaled -90.
// The scales are plain because they are factors, not lengths. draw.offset, proj.doscale and
// shadowoffset have no row and keep what the CharDef already held when their keys are absent.
constexpr ConstDefault kSizeDefaults[] = {
    {kConstSizeXScale, kDefaultPlain, 1.0f},          {kConstSizeYScale, kDefaultPlain, 1.0f},
    {kConstSizeAttackZWidthFront, kDefaultScaled, 4}, {kConstSizeAttackZWidthBack, kDefaultScaled, 4},
    {kConstSizeAttackDist, kDefaultScaled, 160},      {kConstSizeProjAttackDist, kDefaultScaled, 90},
    {kConstSizeHeight, kDefaultScaled, 60},           {kConstSizeHeadPosX, kDefaultScaled, -5},
    {kConstSizeHeadPosY, kDefaultScaled, -90},        {kConstSizeMidPosX, kDefaultScaled, -5},
    {kConstSizeMidPosY, kDefaultScaled, -60},
};
// Covers each constant that kVelocityRecover can fill. The two mul factors are plain, since a
// ratio does not depend on screen width; the speeds are scaled.
constexpr ConstDefault kRecoverDefaults[] = {
    {kConstVelGroundRecoverX, kDefaultScaled, -0.15f}, {kConstVelGroundRecoverY, kDefaultScaled, -3.5f},
    {kConstVelAirRecoverMulX, kDefaultPlain, 0.5f},    {kConstVelAirRecoverMulY, kDefaultPlain, 0.2f},
    {kConstVelAirRecoverAddX, kDefaultScaled, 0},      {kConstVelAirRecoverAddY, kDefaultScaled, -4.5f},
    {kConstVelAirRecoverBack, kDefaultScaled, -1},     {kConstVelAirRecoverFwd, kDefaultScaled, 0},
    {kConstVelAirRecoverUp, kDefaultScaled, -2},       {kConstVelAirRecoverDown, kDefaultScaled, 1.5f},
};
// Has a row for each constant in kMovementOptional, both halves of down.bounce.offset included. A
// key added there needs a row here too, or its constant keeps whatever the CharDef held before.
constexpr ConstDefault kMovementDefaults[] = {
    {kConstMoveStandFrictionThreshold, kDefaultScaled, 2},
    {kConstMoveCrouchFrictionThreshold, kDefaultScaled, 0},
    {kConstMoveAirGetHitGroundLevel, kDefaultScaled, 10},
    {kConstMoveGroundRecoverGroundThreshold, kDefaultScaled, -20},
    {kConstMoveGroundRecoverGroundLevel, kDefaultScaled, 10},
    {kConstMoveAirRecoverThreshold, kDefaultScaled, -1},
    {kConstMoveAirRecoverYAccel, kDefaultScaled, 0.35f},
    {kConstMoveTripGroundLevel, kDefaultScaled, 15},
    {kConstMoveDownBounceOffsetX, kDefaultScaled, 0},
    {kConstMoveDownBounceOffsetY, kDefaultScaled, 20},
    {kConstMoveDownBounceYAccel, kDefaultScaled, 0.4f},
    {kConstMoveDownBounceGroundLevel, kDefaultScaled, 12},
    {kConstMoveDownFrictionThreshold, kDefaultScaled, 0.05f},
};

// The keys, group by group, in the order they are read.
constexpr ConstKey kDataRequired[] = {
    {"life", kConstDataLife, -1},           {"attack", kConstDataAttack, -1},
    {"defence", kConstDataDefence, -1},     {"fall.defence_up", kConstDataFallDefenceMul, -1},
    {"liedown.time", kConstDataLieDownTime, -1}, {"airjuggle", kConstDataAirJuggle, -1},
};
// sparkno and guard.sparkno have no row in kDataDefaults, so without their keys they stay as they
// were in the CharDef.
constexpr ConstKey kDataOptional[] = {
    {"power", kConstDataPower, -1},
    {"sparkno", kConstDataSparkNo, -1},
    {"guard.sparkno", kConstDataGuardSparkNo, -1},
    {"ko.echo", kConstDataKOEcho, -1},
    {"IntPersistIndex", kConstDataIntPersistIndex, -1},
    {"FloatPersistIndex", kConstDataFloatPersistIndex, -1},
};
// None of these has a preset, so the order of SetDefaults and ReadRequired does not matter for
// this group.
constexpr ConstKey kSizeRequired[] = {
    {"ground.back", kConstSizeGroundBack, -1}, {"ground.front", kConstSizeGroundFront, -1},
    {"air.back", kConstSizeAirBack, -1},       {"air.front", kConstSizeAirFront, -1},
};
constexpr ConstKey kSizeOptional[] = {
    {"height", kConstSizeHeight, -1},
    {"xscale", kConstSizeXScale, -1},
    {"yscale", kConstSizeYScale, -1},
    {"draw.offset", kConstSizeDrawOffsetX, kConstSizeDrawOffsetY},
    {"attack.z.width", kConstSizeAttackZWidthFront, kConstSizeAttackZWidthBack},
    {"attack.dist", kConstSizeAttackDist, -1},
    {"proj.attack.dist", kConstSizeProjAttackDist, -1},
    {"proj.doscale", kConstSizeProjDoScale, -1},
    {"head.pos", kConstSizeHeadPosX, kConstSizeHeadPosY},
    {"mid.pos", kConstSizeMidPosX, kConstSizeMidPosY},
    {"shadowoffset", kConstSizeShadowOffset, -1},
};
// These speeds have no presets. jump.neu also carries the y speed shared by the jumps: "0,-8" sets
// the neutral x to 0 and the jump y to -8. They must be read before kJumpCopies is applied, as
// that table takes its sources from here.
constexpr ConstKey kVelocityWalkJump[] = {
    {"walk.fwd", kConstVelWalkFwdX, -1},
    {"walk.back", kConstVelWalkBackX, -1},
    {"walk.up", kConstVelWalkUpX, -1},
    {"walk.down", kConstVelWalkDownX, -1},
    {"run.fwd", kConstVelRunFwdX, kConstVelRunFwdY},
    {"run.back", kConstVelRunBackX, kConstVelRunBackY},
    {"run.up", kConstVelRunUpX, kConstVelRunUpY},
    {"run.down", kConstVelRunDownX, kConstVelRunDownY},
    {"jump.neu", kConstVelJumpNeuX, kConstVelJumpY},
    {"jump.fwd", kConstVelJumpFwdX, -1},
    {"jump.back", kConstVelJumpBackX, -1},
    {"jump.down", kConstVelJumpDownX, -1},
    {"jump.up", kConstVelJumpUpX, -1},
};
// Run-jump and air-jump speeds start as copies of the jump speeds: {copy, source}.
constexpr int kJumpCopies[][2] = {
    {kConstVelAirJumpFwdX, kConstVelJumpFwdX},   {kConstVelAirJumpBackX, kConstVelJumpBackX},
    {kConstVelAirJumpUpX, kConstVelJumpUpX},     {kConstVelAirJumpDownX, kConstVelJumpDownX},
    {kConstVelRunJumpFwdX, kConstVelJumpFwdX},   {kConstVelRunJumpBackX, kConstVelJumpBackX},
    {kConstVelRunJumpUpX, kConstVelJumpUpX},     {kConstVelRunJumpDownX, kConstVelJumpDownX},
    {kConstVelAirJumpNeuX, kConstVelJumpNeuX},   {kConstVelAirJumpY, kConstVelJumpY},
};
// Read after the copies so that a key in the file replaces the copied speed. The run-jump y speed
// is not among the copies; it comes only from the second number of runjump.fwd.
constexpr ConstKey kVelocityRunAirJump[] = {
    {"runjump.fwd", kConstVelRunJumpFwdX, kConstVelRunJumpY},
    {"runjump.back", kConstVelRunJumpBackX, -1},
    {"runjump.down", kConstVelRunJumpDownX, -1},
    {"runjump.up", kConstVelRunJumpUpX, -1},
    {"airjump.neu", kConstVelAirJumpNeuX, kConstVelAirJumpY},
    {"airjump.fwd", kConstVelAirJumpFwdX, -1},
    {"airjump.back", kConstVelAirJumpBackX, -1},
    {"airjump.down", kConstVelAirJumpDownX, -1},
    {"airjump.up", kConstVelAirJumpUpX, -1},
};
constexpr ConstKey kVelocityRecover[] = {
    {"air.gethit.groundrecover", kConstVelGroundRecoverX, kConstVelGroundRecoverY},
    {"air.gethit.airrecover.mul", kConstVelAirRecoverMulX, kConstVelAirRecoverMulY},
    {"air.gethit.airrecover.add", kConstVelAirRecoverAddX, kConstVelAirRecoverAddY},
    {"air.gethit.airrecover.back", kConstVelAirRecoverBack, -1},
    {"air.gethit.airrecover.fwd", kConstVelAirRecoverFwd, -1},
    {"air.gethit.airrecover.up", kConstVelAirRecoverUp, -1},
    {"air.gethit.airrecover.down", kConstVelAirRecoverDown, -1},
};
constexpr ConstKey kMovementRequired[] = {
    {"yaccel", kConstMoveYAccel, -1},
    {"stand.friction", kConstMoveStandFriction, -1},
    {"crouch.friction", kConstMoveCrouchFriction, -1},
};
// Kept apart from kMovementOptional because these two have no presets.
constexpr ConstKey kMovementAirJump[] = {
    {"airjump.num", kConstMoveAirJumpNum, -1},
    {"airjump.height", kConstMoveAirJumpHeight, -1},
};
constexpr ConstKey kMovementOptional[] = {
    {"stand.friction.threshold", kConstMoveStandFrictionThreshold, -1},
    {"crouch.friction.threshold", kConstMoveCrouchFrictionThreshold, -1},
    {"air.gethit.groundlevel", kConstMoveAirGetHitGroundLevel, -1},
    {"air.gethit.groundrecover.ground.threshold", kConstMoveGroundRecoverGroundThreshold, -1},
    {"air.gethit.groundrecover.groundlevel", kConstMoveGroundRecoverGroundLevel, -1},
    {"air.gethit.airrecover.threshold", kConstMoveAirRecoverThreshold, -1},
    {"air.gethit.airrecover.yaccel", kConstMoveAirRecoverYAccel, -1},
    {"air.gethit.trip.groundlevel", kConstMoveTripGroundLevel, -1},
    {"down.bounce.offset", kConstMoveDownBounceOffsetX, kConstMoveDownBounceOffsetY},
    {"down.bounce.yaccel", kConstMoveDownBounceYAccel, -1},
    {"down.bounce.groundlevel", kConstMoveDownBounceGroundLevel, -1},
    {"down.friction.threshold", kConstMoveDownFrictionThreshold, -1},
};

// Picks between the f and i fields of a constant, for reading and presetting alike. This relies on
// TrigConstTable being in the order of the kConst indices; a row out of place would send a value
// to the wrong field.
bool IsFloat(int index) { return TrigConstTable[index].isFloat != 0; }

// Reads one key into its constants. 1 when the key is present; a value with
// fewer numbers than the key holds sets only those given. Integer constants
// (places, lengths, times, counts, factors) are held within the content range.
int ReadKey(TxtParse *text, CharDef *def, const ConstKey &k) {
  // A single key hands back the getter's own result. A pair is looked up first, because the result
  // of its scan is not used to tell whether the key exists.
  CharConst *c = def->Const;
  if (k.second < 0)
    return IsFloat(k.first) ? TxtParseGetFloat(text, k.key, &c[k.first].f)
                            : GameGetBoundedInt(text, k.key, &c[k.first].i);
  // Both halves of a pair are of one kind; the scan writes only the fields it converts.
  if (!TxtParseGetValue(text, k.key)) return 0;
  // With "run.fwd = 4" only the x constant changes and y keeps its earlier value, which is why
  // pairs rely on presets or copies made beforehand.
  if (IsFloat(k.first))
    TxtParseGetFormat(text, k.key, "%f,%f", &c[k.first].f, &c[k.second].f);
  else
    GameGetBoundedPair(text, k.key, &c[k.first].i, &c[k.second].i);
  // A pair whose text holds no readable number still counts as present. The required lists hold
  // only single keys, so this does not decide whether a group loads.
  return 1;
}

// Results are dropped on purpose: an absent key leaves its constant as a preset, a copy or the
// CharDef's earlier content left it. The array length is deduced, so rows can be added without
// keeping a count.
template <size_t N>
void ReadOptional(TxtParse *text, CharDef *def, const ConstKey (&keys)[N]) {
  for (const ConstKey &k : keys) ReadKey(text, def, k);
}

// 1 when every key is present (read in order up to the first missing one).
template <size_t N>
int ReadRequired(TxtParse *text, CharDef *def, const ConstKey (&keys)[N]) {
  // Keys before the absent one have already been stored, so a failure leaves the group partly
  // filled.
  for (const ConstKey &k : keys)
    if (!ReadKey(text, def, k)) return 0;
  return 1;
}

// Overwrites without checking what is there. Coord.scaleX must be set and not zero before this
// runs, since scaled presets are divided by it.
template <size_t N>
void SetDefaults(CharDef *def, const ConstDefault (&defaults)[N]) {
  for (const ConstDefault &d : defaults) {
    // For a scaled height of 60, if CameraScale320 gives 240 and scaleX is 2, the stored preset is
    // 120.
    float value = d.value;
    // The game width's share of a 320-wide screen, in the character's units.
    if (d.kind == kDefaultScaled) value = CameraScale320(d.value) / def->Coord.scaleX;
    // The division can leave a fraction, so integer constants go through a conversion while float
    // ones, such as the scaled 0.05 friction threshold, keep it.
    if (IsFloat(d.index))
      def->Const[d.index].f = value;
    else
      def->Const[d.index].i = UtilTruncToInt(value);
  }
}

// Replaces the current error text and returns 0, so a caller can report and leave in one
// statement.
int Fail(const char *message) {
  TextCopy(GameErrorText(), kErrorTextSize, message);
  return 0;
}

int Clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }

}  // namespace

// Reads the groups in a fixed order and returns 1 on success, or 0 with an error text. Data, Size,
// Velocity and Movement must exist; Quotes may be absent. Each TxtParseFindGroup call chooses the
// group for the key reads after it, so reads cannot be moved across one. Nothing is rolled back on
// failure: constants stored up to that point stay in def, which the caller should then not use as
// a loaded character.
int CharDefLoadConstants(TxtParse *text, CharDef *def) {
  if (!text || !def) return Fail("Can't access Data");
  CharConst *c = def->Const;

  if (TxtParseFindGroup(text, "Data") < 0) return Fail("Can't access Data");
  if (!ReadRequired(text, def, kDataRequired)) return Fail("Can't load Data constants");
  // The limit is applied only when the key is present; otherwise Volume keeps its earlier value.
  if (TxtParseGetInt(text, "volume", &def->Volume))
    def->Volume = std::clamp(def->Volume, -kContentVolumeOffsetMax, kContentVolumeOffsetMax);
  // Must come before the optional keys, so that a file's power or ko.echo wins over the preset.
  SetDefaults(def, kDataDefaults);
  ReadOptional(text, def, kDataOptional);
  // A defence of 0 or less would divide damage by zero or turn it around, and a
  // fall.defence_up of -100 or less makes the falling factor infinite or negative.
  if (c[kConstDataDefence].i < 1) c[kConstDataDefence].i = 1;
  // Written as a negated comparison so that a NaN, which fails every comparison, is also replaced
  // by -99.
  if (!(c[kConstDataFallDefenceMul].f >= -99.0f)) c[kConstDataFallDefenceMul].f = -99.0f;
  // Turns the percentage from the file into the multiplier the scripts read as
  // data.fall.defence_mul: 50 becomes 100/150, about 0.67, 0 becomes 1, and the lowest value, -99,
  // becomes 100. The raw percentage is overwritten, so this must run exactly once per read.
  c[kConstDataFallDefenceMul].f = 100.0f / (c[kConstDataFallDefenceMul].f + 100.0f);
  // The upper bounds here equal the presets, 60 and 40, so a file can lower these indices but not
  // raise them: 75 becomes 60 and -3 becomes 0.
  c[kConstDataIntPersistIndex].i = Clamp(c[kConstDataIntPersistIndex].i, 0, 60);
  c[kConstDataFloatPersistIndex].i = Clamp(c[kConstDataFloatPersistIndex].i, 0, 40);

  if (TxtParseFindGroup(text, "Size") < 0) return Fail("Can't access Size constants");
  // Presets go in before the optional keys below, which then replace those the file gives.
  SetDefaults(def, kSizeDefaults);
  if (!ReadRequired(text, def, kSizeRequired)) return Fail("Can't load Size constants");
  ReadOptional(text, def, kSizeOptional);

  // Only the group itself is required; no single speed is, so an empty Velocity group still loads.
  if (TxtParseFindGroup(text, "Velocity") < 0) return Fail("Can't access Velocity constants");
  ReadOptional(text, def, kVelocityWalkJump);
  // Has to sit between the two reads. With "jump.fwd = 2.5", the air-jump and run-jump forward
  // speeds both start at 2.5, and a later "airjump.fwd = 2" changes only the air jump.
  for (const auto &copy : kJumpCopies) c[copy[0]].f = c[copy[1]].f;
  ReadOptional(text, def, kVelocityRunAirJump);
  // Touches only the recovery constants, so the speeds read above survive.
  SetDefaults(def, kRecoverDefaults);
  ReadOptional(text, def, kVelocityRecover);

  if (TxtParseFindGroup(text, "Movement") < 0) return Fail("Can't access Movement constants");
  if (!ReadRequired(text, def, kMovementRequired)) return Fail("Can't load movement constants");
  ReadOptional(text, def, kMovementAirJump);
  // No required or air-jump constant appears in this table, so setting it after those reads does
  // not disturb them.
  SetDefaults(def, kMovementDefaults);
  ReadOptional(text, def, kMovementOptional);

  // Without this group, the quotes and their count stay as they were, and the load still succeeds.
  if (TxtParseFindGroup(text, "Quotes") >= 0) {
    def->QuoteCount = 0;
    // Keys run from victory0 up to kCharQuoteMax - 1, and each quote is stored at its own number,
    // so gaps stay as null entries.
    for (int i = 0; i < kCharQuoteMax; ++i) {
      char key[16];
      TextFormat(key, sizeof key, "victory%i", i);
      // def owns the quotes, and the old one is released before its slot is reused. Each slot must
      // therefore hold null or a pointer that free accepts when this function is called.
      free(def->Quotes[i]);
      def->Quotes[i] = TxtParseGetStringAlloc(text, key);
      // Counts the quotes present, not the highest number: with only victory1 and victory4 the
      // count is 2, so it cannot serve as an upper bound for walking the array.
      if (def->Quotes[i]) def->QuoteCount++;
    }
  }
  return 1;
}
