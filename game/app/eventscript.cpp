// Scripted input for runs of the whole program under test: a file of lines,
// named by the environment, whose key presses, releases and close requests
// are pushed onto SDL's event queue at given frames (frames count the event
// pump's calls), optionally after the status log showed a text.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>
#include <atomic>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "game/app/app.h"

namespace {

enum ScriptAction {
  kScriptWait,   // the lines below count their frames from when the log showed the text
  kScriptDown,   // a key press
  kScriptUp,     // a key release
  kScriptPress,  // a press and its release
  kScriptQuit,   // the window's close request
};

struct ScriptLine {
  ScriptAction action;
  int frame;  // pumps after the previous wait was met (or the start)
  int key;    // SDL key number
  std::string text;
};

struct Script {
  std::vector<ScriptLine> lines;
  size_t next = 0;
  int frame = 0;        // pumps since the last anchor
  std::string logSeen;  // log text written since the last line ran
  std::mutex logMutex;  // the precache worker logs too
  std::atomic<bool> on{false};
};

Script TheScript;

struct KeyName {
  const char *name;
  int key;
};
const KeyName kKeyNames[] = {{"esc", kInputKeyEsc},     {"enter", kInputKeyEnter}, {"space", ' '},
                             {"up", kInputKeyUp},       {"down", kInputKeyDown},   {"left", kInputKeyLeft},
                             {"right", kInputKeyRight}, {"tab", kInputKeyTab}};

// A key by name, F-key, single character or number; 0 when none.
int ScriptKey(const char *word) {
  for (const KeyName &k : kKeyNames)
    if (StrEqualNoCase(word, k.name)) return k.key;
  if ((word[0] == 'f' || word[0] == 'F') && word[1] >= '1' && word[1] <= '9') {
    int n = atoi(word + 1);
    if (n >= 1 && n <= 12) return kInputKeyF1 + n - 1;
  }
  if (word[0] && !word[1]) return (unsigned char)word[0];
  char *end = nullptr;
  long n = strtol(word, &end, 10);
  return end != word && !*end && n > 0 && n < kInputKeyCount ? (int)n : 0;
}

// One line; false for a malformed one (reported and skipped).
bool ScriptParse(const char *line, ScriptLine *out) {
  while (*line == ' ' || *line == '\t') line++;
  if (strncmp(line, "wait ", 5) == 0) {
    out->action = kScriptWait;
    out->frame = 0;
    out->text = line + 5;
    return !out->text.empty();
  }
  int frame = 0, used = 0;
  char verb[16] = {0}, word[32] = {0};
  int fields = sscanf(line, "%d %15s %n", &frame, verb, &used);
  if (fields < 2 || frame < 0) return false;
  out->frame = frame;
  if (strcmp(verb, "quit") == 0) {
    out->action = kScriptQuit;
    return true;
  }
  if (sscanf(line + used, "%31s", word) != 1 || !(out->key = ScriptKey(word))) return false;
  if (strcmp(verb, "down") == 0) out->action = kScriptDown;
  else if (strcmp(verb, "up") == 0) out->action = kScriptUp;
  else if (strcmp(verb, "press") == 0) out->action = kScriptPress;
  else return false;
  return true;
}

void PushKey(int key, bool down) {
  SDL_Event e{};
  e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  e.key.keysym.sym = (SDLKey)key;
  SDL_PushEvent(&e);
}

void ScriptPump() {
  Script &s = TheScript;
  s.frame++;
  while (s.next < s.lines.size()) {
    const ScriptLine &line = s.lines[s.next];
    if (line.action == kScriptWait) {
      std::lock_guard<std::mutex> lock(s.logMutex);
      if (s.logSeen.find(line.text) == std::string::npos) return;
      s.frame = 0;
    } else {
      if (s.frame < line.frame) return;
      if (line.action == kScriptQuit) {
        SDL_Event e{};
        e.type = SDL_QUIT;
        SDL_PushEvent(&e);
      } else {
        if (line.action != kScriptUp) PushKey(line.key, true);
        if (line.action != kScriptDown) PushKey(line.key, false);
      }
    }
    std::lock_guard<std::mutex> lock(s.logMutex);
    s.logSeen.clear();
    s.next++;
  }
}

}  // namespace

void EventScriptStart() {
  const char *path = getenv(kEventScriptVariable);
  if (!path || !path[0] || TheScript.on) return;
  FILE *file = fopen(path, "r");
  if (!file) {
    LogPrintf("Event script %s cannot be read\n", path);
    return;
  }
  char line[512];
  int number = 0;
  while (fgets(line, sizeof line, file)) {
    number++;
    line[strcspn(line, "\r\n")] = 0;
    const char *p = line + strspn(line, " \t");
    if (!*p || *p == '#') continue;
    ScriptLine parsed{};
    if (ScriptParse(p, &parsed)) TheScript.lines.push_back(parsed);
    else LogPrintf("Event script line %i ignored\n", number);
  }
  fclose(file);
  TheScript.on = true;
  InputSetPumpHook(ScriptPump);
}

void EventScriptStop() {
  if (!TheScript.on) return;
  InputSetPumpHook(nullptr);
  std::lock_guard<std::mutex> lock(TheScript.logMutex);
  TheScript.lines.clear();
  TheScript.next = 0;
  TheScript.frame = 0;
  TheScript.logSeen.clear();
  TheScript.on = false;
}

void EventScriptLogSeen(const char *text) {
  if (!TheScript.on || !text) return;
  std::lock_guard<std::mutex> lock(TheScript.logMutex);
  // Only what a wait can still need is kept.
  if (TheScript.logSeen.size() > 65536) TheScript.logSeen.erase(0, TheScript.logSeen.size() - 4096);
  TheScript.logSeen += text;
}
