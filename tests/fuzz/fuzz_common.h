// Shared by the fuzz targets: a private working folder, the guard against
// names of device files, and the measuring and drawing of a loaded font.
#ifndef KORVA_TESTS_FUZZ_FUZZ_COMMON_H
#define KORVA_TESTS_FUZZ_FUZZ_COMMON_H

#include "lib/gfx/gfx.h"
#include "tests/support/tempdir.h"

#include <unistd.h>

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// Makes a folder of the target's own under the temporary folder (TMPDIR when
// set) the working folder, removed with all it holds when the target exits.
// Targets name their files relative to it: the folder's own name, which
// differs from run to run, then never reaches the code under test, whose
// coverage would follow it. Called from LLVMFuzzerInitialize with its
// arguments: relative inputs, corpus folders and artifact paths on the command
// line are made absolute first, and crash files still go to the folder the
// target was started in.
inline void FuzzEnterScratchFolder(int *argc, char ***argv) {
  static TestTempDir folder;
  static std::vector<std::string> words;
  static std::vector<char *> pointers;
  char here[4096];
  if (folder.path.empty() || !getcwd(here, sizeof here)) std::abort();
  const std::string prefix = std::string(here) + "/";
  bool artifactsNamed = false;
  for (int i = 0; i < *argc; ++i) {
    std::string word = (*argv)[i];
    const size_t equals = word.find('=');
    if (i > 0 && word[0] != '-') {
      if (word[0] != '/') word = prefix + word;
    } else if (equals != std::string::npos && equals + 1 < word.size() && word[equals + 1] != '/' &&
               (word.rfind("-artifact_prefix=", 0) == 0 || word.rfind("-exact_artifact_path=", 0) == 0 ||
                word.rfind("-dict=", 0) == 0)) {
      word.insert(equals + 1, prefix);
    }
    if (word.rfind("-artifact_prefix=", 0) == 0 || word.rfind("-exact_artifact_path=", 0) == 0) artifactsNamed = true;
    words.push_back(word);
  }
  if (!artifactsNamed) words.push_back("-artifact_prefix=" + prefix);
  for (std::string &w : words) pointers.push_back(w.data());
  pointers.push_back(nullptr);
  *argc = (int)words.size();
  *argv = pointers.data();
  if (chdir(folder.path.c_str()) != 0) std::abort();
}

// Writes the bytes to a file named relative to the working folder.
inline bool FuzzWriteFile(const char *name, const void *data, size_t size) {
  FILE *f = std::fopen(name, "wb");
  if (!f) return false;
  const bool ok = std::fwrite(data, 1, size, f) == size;
  return std::fclose(f) == 0 && ok;
}

// 1 when the bytes hold a folder name of device files ("/dev", "\proc", any
// case): a load that follows such a name could block or read without end.
inline bool FuzzNamesDevices(const uint8_t *data, size_t size) {
  std::string lower(reinterpret_cast<const char *>(data), size);
  for (char &c : lower) c = (char)std::tolower((unsigned char)c);
  for (const char *device : {"dev", "proc", "sys"}) {
    for (size_t at = lower.find(device); at != std::string::npos; at = lower.find(device, at + 1)) {
      if (at > 0 && (lower[at - 1] == '/' || lower[at - 1] == '\\')) return true;
    }
  }
  return false;
}

// Measures, wraps and draws a few lines in every wrap mode on a small target.
inline void FuzzExerciseFont(Font *font) {
  static ScreenTarget *target = nullptr;
  if (!PalGlobal) PalGlobalEffectCreate();
  if (!target) target = ScreenTargetCreate(64, 32);
  ScreenTargetSelect(target);
  static const char kText[] = "Az09 ;[\t-\x7f\xc3\xa9\nwrap me please";
  FontTextWidth(font, kText);
  FontWrapBreak(kText, font, 20, 1);
  FontWrapBreakTtf(font, kText, 20, 0);
  for (int mode = 0; mode <= 2; ++mode) {
    FontWrapMode = mode;
    FontDrawText(kText, font, 3.5f, 20, 1, 1, mode - 1, 3, 128, 255, 256);
    FontDrawText(kText, font, 60, 31, 2, 0.5f, 0, 0, 256, 256, 256);
  }
  FontWrapMode = 0;
  ScreenTargetSelect(nullptr);
}

#endif
