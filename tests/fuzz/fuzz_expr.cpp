// Expressions, trigger references, parameter lists and clipboard messages from
// downloaded state files: any text either compiles into a record within its
// limits or fails, leaving the record as it was; a deep copy outlives its
// source; a parsed message keeps at most six conversions, each of them one the
// renderer accepts with a width and a precision it can render. Never a crash,
// an overrun or a leak. The one fatal exit the compiler has (too many
// operators waiting at once) is caught and must leave nothing allocated.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/match/match.h"
#include "game/script/script.h"
#include "tests/support/charwrite.h"

namespace {

struct FatalExit {};

// Records freed however the scope ends: a fatal exit unwinds through them.
struct Exprs {
  Expr e[3]{};
  Exprs() = default;
  ~Exprs() {
    for (Expr &x : e) ExprFree(&x);
  }
  Exprs(const Exprs &) = delete;
  Exprs &operator=(const Exprs &) = delete;
};

// Two fixture characters, one of each side of the compatibility version, with
// the fixture's command set and a few more labels.
CharDef *Characters[2];

CharDef *MakeCharacter(const char *version) {
  CharDef *def = (CharDef *)std::calloc(1, sizeof(CharDef));
  if (!def) std::abort();
  def->EngineVersion = StageParseEngineVersion(version);
  const std::string commands = CharFixtureMake().cmd +
                               "\n[Command]\nname = \"x\"\ncommand = a\n"
                               "[Command]\nname = \"Hadouken\"\ncommand = ~D, DF, F, x\n";
  KFstream *s = KFstreamOpenMemory(commands.data(), commands.size());
  TxtParse *text = TxtParseRead(s, kTxtParsePlain);
  KFstreamClose(s);
  if (!CmdSetLoad(text, &def->Cmds)) std::abort();
  TxtParseFree(text);
  return def;
}

// A compiled record within its limits.
void CheckExpr(const Expr &e) {
  if (e.Count < kExprConstant || e.Count > kExprTokenMax) std::abort();
  if (e.Count == kExprConstant && e.Type != kExprInt && e.Type != kExprFloat) std::abort();
  for (int i = 0; i < e.Count; i++) {
    if (e.Types[i] > kExprTrigger) std::abort();
    if (e.Types[i] == kExprOperator && (e.Values[i].i < 1 || e.Values[i].i > kExprOpMod)) std::abort();
    if (e.Types[i] == kExprTrigger && !e.Values[i].trig) std::abort();
  }
}

// Compiles text and works the record: dump, clone, scale, halve, free.
void CompileOne(const char *text, CharDef *def, int expected, bool askEnd) {
  Exprs held;
  Expr &e = held.e[0];
  Expr &clone = held.e[1];
  ExprSetInt(&e, 12345);
  const char *end = nullptr;
  const int ok = ExprCompile(text, &e, def, askEnd ? &end : nullptr, expected);
  if (!ok) {
    if (e.Count != kExprConstant || e.Value.i != 12345) std::abort();  // a failure leaves the record alone
    return;
  }
  CheckExpr(e);
  if (askEnd && (!end || end < text || end > text + std::strlen(text))) std::abort();
  ExprDump(&e, nullptr);
  if (!ExprClone(&clone, &e)) std::abort();
  ExprFree(&e);
  ExprDump(&clone, nullptr);  // reads everything the clone holds, after its source went
  CheckExpr(clone);
  ExprScale(&clone, 0.5f);
  ExprHalve(&clone);  // a token list grows by four tokens, beyond the compiler's limit
}

// A parsed message whose conversions the renderer can take as they stand.
void ParseMessage(const char *text) {
  ClipboardMsg *msg = ClipboardMsgParse(text);
  if (!msg) {
    if (!GameErrorText()[0]) std::abort();
    return;
  }
  if (msg->ParamCount < 0 || msg->ParamCount > kClipboardMsgParams) std::abort();
  const int length = (int)std::strlen(msg->Text);
  for (int i = 0; i < msg->ParamCount; i++) {
    const int at = msg->Offsets[i];
    if (at < 0 || at + msg->Lengths[i] > length) std::abort();
    int specLength = 0;
    const int kind = ClipboardFmtSpec(msg->Text + at, &specLength);
    if (kind != msg->ParamKinds[i] || specLength != msg->Lengths[i]) std::abort();
    // Flags may repeat, so a conversion is as long as the text allows.
    const std::string spec(msg->Text + at, (size_t)specLength);
    char out[kClipboardFmtLimit + 1];
    const int wrote = kind == kClipboardParamInt ? std::snprintf(out, sizeof out, spec.c_str(), -2147483647 - 1)
                                                 : std::snprintf(out, sizeof out, spec.c_str(), -3.4028235e38);
    if (wrote < 0 || wrote > 2 * kClipboardFmtLimit + 64) std::abort();
  }
  ClipboardMsgFree(msg);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  Characters[0] = MakeCharacter("1.0");
  Characters[1] = MakeCharacter("0.9");
  ErrorExitHook = [](const char *) { throw FatalExit{}; };
  return 0;
}

// The first byte picks the character, the reader and the expected kind; the
// rest, up to a zero byte, is the text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0];
  const std::string text((const char *)data + 1, strnlen((const char *)data + 1, size - 1));
  CharDef *def = Characters[mode & 1];
  const int expected = (mode >> 1) % 3;
  const char *t = text.c_str();
  try {
    switch ((mode >> 3) % 6) {
      case 0: CompileOne(t, def, expected, false); break;
      case 1: CompileOne(t, def, expected, true); break;
      case 2: {
        Exprs held;
        Expr &a = held.e[0], &b = held.e[1], &c = held.e[2];
        const char *end = nullptr;
        const int read = ParamGetExprList(t, expected == 0 ? "nnn:)" : expected == 1 ? "iii" : "ff", def, &end, &a, &b, &c);
        if (read < 0 || read > 3) std::abort();
        for (const Expr *e : {&a, &b, &c}) CheckExpr(*e);
        break;
      }
      case 3: {
        Exprs held;
        Expr &a = held.e[0], &b = held.e[1];
        int fromFight = 0;
        ParamParseFloatPair(&a, t, &b, def);
        ParamParseSoundRef(t, &fromFight, def, &a, &b);
        ParamParseAnimRef(t, &fromFight, def, &a);
        CheckExpr(a);
        CheckExpr(b);
        const char *end = nullptr;
        const int bits = ParamParseHitAttr(t, &end);
        if (bits < -1 || bits > 4095 || (bits >= 0 && (end < t || end > t + text.size()))) std::abort();
        ParamParseHitFlags(t);
        ParamParsePosType(t);
        int scope = 0, index = 0;
        ParamParseAssertFlag(t, &scope, &index);
        break;
      }
      case 4: ParseMessage(t); break;
      default: {
        // The bytes as the value of a trigger key and as a quoted message.
        std::string quoted = "\"";
        quoted += text;
        quoted += '"';
        ParseMessage(quoted.c_str());
        std::string call = "ifelse(";
        call += text;
        call += ", 1, 2)";
        CompileOne(call.c_str(), def, expected, false);
        break;
      }
    }
  } catch (const FatalExit &) {
    // Too many operators at once: the unwinding compilers freed what they held.
  }
  LibErrorText[0] = 0;
  GameErrorText()[0] = 0;
  LibOutOfMemory = 0;
  return 0;
}
