// The clipboard controllers, VictoryQuote and DestroySelf. DisplayToClipboard
// and AppendToClipboard keep their parsed message as their block and its
// values in the generic slots; at run time each conversion is printed into
// the room left of the rendered text and the text goes to the player's debug
// lines as literal text.
#include <cstdio>
#include <cstring>

#include "game/app/app.h"
#include "game/players/players.h"
#include "game/script/script_local.h"

namespace {

// "text" (required) into the block, then "params": as many values as the
// message has conversions, nothing left after them.
int ParseClipboard(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *row, CharDef *def) {
  const char *message = TxtParseGetValue(text, "text");
  if (!message) {
    TextFormat(GameErrorText(), kErrorTextSize, "Text not specified for %s.", row->keyword);
    return 0;
  }
  ClipboardMsg *msg = ClipboardMsgParse(message);
  if (!msg) return 0;
  ctrl->Block = msg;
  const char *params = TxtParseGetValue(text, "params");
  if (!params) return 1;
  Expr *p = ctrl->Params;
  const char *end = nullptr;
  const int read = ParamGetExprList(params, "nnnnnn", def, &end, &p[0], &p[1], &p[2], &p[3], &p[4], &p[5]);
  return read == msg->ParamCount && end && !*end;
}

void FreeClipboard(void *block) { ClipboardMsgFree(static_cast<ClipboardMsg *>(block)); }

constexpr int kRenderSize = kClipboardFmtLimit + 1;  // the rendered text and its terminator
constexpr int kHandOverMax = 1023;                   // the most one clipboard call takes

// The rendered text: what fits is kept, the rest dropped.
struct Render {
  char text[kRenderSize];
  int used = 0;

  bool Full() const { return used >= kRenderSize - 1; }
  void Literal(const char *from, int length) {
    const int room = kRenderSize - 1 - used;
    const int n = length < room ? length : room;
    if (n <= 0) return;
    std::memcpy(text + used, from, (size_t)n);
    used += n;
    text[used] = 0;
  }
  // snprintf into the room left; the result cut there.
  template <typename T>
  void Print(const char *format, T value) {
    const int room = kRenderSize - used;
    if (room <= 1) return;
    const int n = std::snprintf(text + used, (size_t)room, format, value);
    if (n > 0) used += n < room ? n : room - 1;
    text[used] = 0;
  }
};

// The kept conversion at spec (length characters: "%", flags, width,
// precision, letter, widths already cut by the message parser) rebuilt as a
// format of one conversion: each flag once, the numbers as values. Only this
// rebuilt text reaches the formatter.
void ConversionFormat(const char *spec, int length, char *out, size_t size) {
  const char *p = spec + 1, *stop = spec + length - 1;  // the letter is last
  bool alt = false, plus = false, left = false;
  for (; p < stop && (*p == '#' || *p == '+' || *p == '-'); p++) {
    alt |= *p == '#';
    plus |= *p == '+';
    left |= *p == '-';
  }
  const bool zero = p < stop && *p == '0';
  long width = -1, precision = -1;
  if (p < stop && ScriptIsDigit(*p))
    for (width = 0; p < stop && ScriptIsDigit(*p); p++) width = width * 10 + (*p - '0');
  if (p < stop && *p == '.')
    for (precision = 0, p++; p < stop && ScriptIsDigit(*p); p++) precision = precision * 10 + (*p - '0');
  if (width > kClipboardFmtLimit) width = kClipboardFmtLimit;
  if (precision > kClipboardFmtLimit) precision = kClipboardFmtLimit;
  char numbers[48] = "";
  if (width >= 0 && precision >= 0)
    std::snprintf(numbers, sizeof numbers, "%ld.%ld", width, precision);
  else if (width >= 0)
    std::snprintf(numbers, sizeof numbers, "%ld", width);
  else if (precision >= 0)
    std::snprintf(numbers, sizeof numbers, ".%ld", precision);
  std::snprintf(out, size, "%%%s%s%s%s%s%c", alt ? "#" : "", plus ? "+" : "", left ? "-" : "", zero ? "0" : "",
                numbers, spec[length - 1]);
}

void RenderMessage(Player *p, SCtrl *ctrl, const ClipboardMsg *msg, Render *out) {
  int from = 0;
  for (int i = 0; i < msg->ParamCount && !out->Full(); i++) {
    out->Literal(msg->Text + from, msg->Offsets[i] - from);
    from = msg->Offsets[i] + msg->Lengths[i];
    int32_t iv = 0;
    float fv = 0.0f;
    const int kind = ExprEval(p, &ctrl->Params[i], &iv, &fv);
    if (kind == kExprEvalMalformed) ExprEvalMalformedExit(p);
    if (kind == kExprEvalNone) {
      out->Literal("(bottom)", 8);
      continue;
    }
    const bool floatConversion = msg->ParamKinds[i] == kClipboardParamFloat;
    if (kind == kExprEvalFloat && !floatConversion) {
      out->Print("%g", (double)fv);
      continue;
    }
    char format[64];
    ConversionFormat(msg->Text + msg->Offsets[i], msg->Lengths[i], format, sizeof format);
    if (floatConversion)
      out->Print(format, kind == kExprEvalFloat ? (double)fv : (double)(float)iv);
    else
      out->Print(format, (int)iv);
  }
  if (!out->Full()) out->Literal(msg->Text + from, (int)std::strlen(msg->Text + from));
}

}  // namespace

int SCtrlClipboardRender(Player *p, SCtrl *ctrl, char *out) {
  out[0] = 0;
  const ClipboardMsg *msg = static_cast<const ClipboardMsg *>(ctrl->Block);
  if (!msg) return 0;
  Render render;
  render.text[0] = 0;
  RenderMessage(p, ctrl, msg, &render);
  std::memcpy(out, render.text, (size_t)render.used + 1);
  return render.used;
}

namespace {

int ApplyClipboard(Player *p, SCtrl *ctrl, bool append) {
  if (!ctrl->Block) return 0;
  char text[kRenderSize];
  SCtrlClipboardRender(p, ctrl, text);
  if (append)
    ClipboardAppend(p->Clip, "%.*s", kHandOverMax, text);
  else
    ClipboardPrint(p->Clip, "%.*s", kHandOverMax, text);
  return 0;
}

int ApplyDisplayToClipboard(Player *p, SCtrl *ctrl, StateRelations *) { return ApplyClipboard(p, ctrl, false); }
int ApplyAppendToClipboard(Player *p, SCtrl *ctrl, StateRelations *) { return ApplyClipboard(p, ctrl, true); }

int ApplyClearClipboard(Player *p, SCtrl *, StateRelations *) {
  ClipboardPrint(p->Clip, "%s", "");
  return 0;
}

const SCtrlKeyRow kVictoryQuoteKeys[] = {{"value", 0, kExprExpectInt, 0, -1}};

int ParseVictoryQuote(TxtParse *text, SCtrl *ctrl, const SCtrlTypeRow *, CharDef *def) {
  return SCtrlReadKeys(text, ctrl, def, kVictoryQuoteKeys);
}

// The choice goes to the member slot of the player's side; helpers have none.
int ApplyVictoryQuote(Player *p, SCtrl *ctrl, StateRelations *) {
  if (p->IsHelper) return 0;
  const int32_t quote = ExprEvalInt(p, &ctrl->Params[0], 0);
  if (!Game || p->Side < 0 || p->Side > 1 || p->LineupIndex < 0 || p->LineupIndex > 3 || p->MemberIndex < 0 ||
      p->MemberIndex > 3)
    return 0;
  Game->team[p->Side].quoteIndex[p->LineupIndex][p->MemberIndex] = quote;
  return 0;
}

int ApplyDestroySelf(Player *p, SCtrl *, StateRelations *) {
  if (!p->IsHelper) {
    WarnPlayer(p, "destroyself called for non-helper");
    return 0;
  }
  HelperRemove(p);
  return kSCtrlResultRemoved;
}

const SCtrlHandler kHandlers[] = {
    // keyword, type number, block bytes, parse, run, block free, failure text
    {"displaytoclipboard", 310, 0, ParseClipboard, ApplyDisplayToClipboard, FreeClipboard, nullptr},
    {"appendtoclipboard", kSCtrlAppendToClipboard, 0, ParseClipboard, ApplyAppendToClipboard, FreeClipboard, nullptr},
    {"clearclipboard", 312, 0, nullptr, ApplyClearClipboard, nullptr, nullptr},
    {"victoryquote", kSCtrlVictoryQuote, 0, ParseVictoryQuote, ApplyVictoryQuote, nullptr, nullptr},
    {"destroyself", 301, 0, nullptr, ApplyDestroySelf, nullptr, nullptr},
};

}  // namespace

const SCtrlFamily SCtrlClipboardFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
