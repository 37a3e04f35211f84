// Command files from downloaded characters: any text either loads into a set
// whose labels and elements keep their limits, or fails with a message; never
// a crash, an overrun or a leak.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/app/app.h"
#include "game/script/script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  TxtParseSetLanguage(size && (data[0] & 1) ? "ja" : nullptr);
  KFstream *stream = KFstreamOpenMemory(data, size);
  TxtParse *text = TxtParseRead(stream, kTxtParsePlain);
  KFstreamClose(stream);
  CmdSet set{};
  int ok = CmdSetLoad(text, &set);
  if (!ok && (set.Defs || set.Names || set.Count || (!GameErrorText()[0] && !LibOutOfMemory.load()))) std::abort();
  if (ok) {
    if (set.Count < 1 || set.LabelCount < 1 || set.LabelCount > kCmdLabelCount) std::abort();
    for (int i = 0; i < set.Count; i++) {
      const CmdDef &d = set.Defs[i];
      if (d.Label < 0 || d.Label >= set.LabelCount || d.ElemCount < 0 || d.ElemCount > kCmdElemMax ||
          d.BufferTime < 1 || d.BufferTime > kCmdBufferTimeMax || !set.Names[i])
        std::abort();
      for (int j = 0; j < d.ElemCount; j++)
        if (d.Elems[j].Flags & ~kCmdElemNoGap) std::abort();
    }
    CmdSetFreeNames(&set);
  }
  CmdSetFree(&set);
  TxtParseFree(text);

  // The same bytes as one command string.
  std::string string((const char *)data, strnlen((const char *)data, size));
  CmdDef def{};
  const uint32_t remap[kCmdButtonLetters] = {kCmdKeyA, kCmdKeyB, kCmdKeyC, kCmdKeyX, kCmdKeyY, kCmdKeyZ, kCmdKeyS};
  if (CmdParseString(string.c_str(), &def, remap) && def.ElemCount > kCmdElemMax) std::abort();
  std::free(def.Elems);
  TxtParseSetLanguage(nullptr);
  return 0;
}
