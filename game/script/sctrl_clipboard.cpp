// The clipboard controllers' key readers: DisplayToClipboard and
// AppendToClipboard keep their parsed message as their block and its values
// in the generic slots.
#include "game/app/app.h"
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

const SCtrlHandler kHandlers[] = {
    {"displaytoclipboard", 0, ParseClipboard, nullptr, FreeClipboard, nullptr},
    {"appendtoclipboard", 0, ParseClipboard, nullptr, FreeClipboard, nullptr},
};

}  // namespace

const SCtrlFamily SCtrlClipboardFamily = {kHandlers, (int)(sizeof kHandlers / sizeof kHandlers[0])};
