// State files from downloaded characters: the input's first byte picks the
// character's version and the text language, the rest up to a zero byte is
// read as a first state file and what follows it is appended as a further
// one. Any text loads into a table whose statedefs keep their limits, or
// fails with a message; never a crash, an overrun or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/script/script.h"

namespace {

// A fatal exit (too many pending operators in one expression) unwinds to
// the target, through the compilers' clean-ups.
struct FatalExit {};

// A parsed text freed at the end of its scope, unwinding included.
struct Text {
  TxtParse *text;
  ~Text() { TxtParseFree(text); }
};

TxtParse *Parse(const char *bytes, size_t size) {
  KFstream *stream = KFstreamOpenMemory(bytes, size);
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  return text;
}

// The commands a state may test.
void LoadCommands(CharDef *def) {
  static const char kCmd[] = "[Command]\nname = \"jab\"\ncommand = x\n[Command]\nname = \"fwd\"\ncommand = F\n";
  TxtParse *text = Parse(kCmd, sizeof kCmd - 1);
  if (!CmdSetLoad(text, &def->Cmds)) std::abort();
  TxtParseFree(text);
}

void Check(const StateTable *table) {
  for (auto [slot, sd] : TableUsed<StateDef>(table->Defs)) {
    if (!sd->Controllers || sd->Controllers->count < 1) std::abort();
    for (auto [c, ctrl] : TableUsed<SCtrl>(sd->Controllers))
      if (!ctrl->Triggers || ctrl->TriggerGroups < 1 || ctrl->Triggers->count < ctrl->TriggerGroups ||
          sd->Controllers->slots[c].key1 != ctrl->Type)
        std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  ErrorExitHook = [](const char *) { throw FatalExit{}; };
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size == 0) return 0;
  const char *bytes = (const char *)data + 1;
  const size_t rest = size - 1;
  TxtParseSetLanguage(data[0] & 1 ? "en" : nullptr);
  CharDef *def = (CharDef *)std::calloc(1, sizeof(CharDef));
  def->EngineVersion = data[0] & 2 ? 0x1000000u : 0x0FFFFFFu;
  LoadCommands(def);

  const size_t first = strnlen(bytes, rest);
  GameErrorText()[0] = 0;
  StateTable *table = nullptr;
  try {
    {
      Text text{Parse(bytes, first)};
      table = StateDefTableLoad(text.text, def);
    }
    if (!table && !GameErrorText()[0] && !LibOutOfMemory.load()) std::abort();
    if (table) {
      Check(table);
      if (first < rest) {
        Text more{Parse(bytes + first + 1, rest - first - 1)};
        StateDefTableAppend(more.text, table, def);
        Check(table);
      }
    }
  } catch (const FatalExit &) {
    // Too many operators at once: the unwinding readers freed what they held.
  }
  StateDefTableFree(table);
  CmdSetFree(&def->Cmds);
  std::free(def);
  TxtParseSetLanguage(nullptr);
  LibErrorText[0] = 0;
  GameErrorText()[0] = 0;
  LibOutOfMemory = 0;
  return 0;
}
