// Runs the built engine as a child process in a copy of the generated demo
// game, for the end-to-end tests of start-up and shutdown. CMake passes the
// engine's path (KORVA_EXE) and the demo game's folder (KORVA_DEMO_GAME).
#ifndef KORVA_TESTS_APP_KORVA_PROCESS_H
#define KORVA_TESTS_APP_KORVA_PROCESS_H

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/tempdir.h"

// A private copy of the demo game: the engine writes its log and the
// configuration's first-run rewrite there.
struct DemoGameCopy {
  TestTempDir temp;
  std::string dir;
  DemoGameCopy() : dir(temp.path + "/game") {
    std::filesystem::copy(KORVA_DEMO_GAME, dir, std::filesystem::copy_options::recursive);
    // The built game's settings change whenever the engine runs there (the
    // first start rewrites them): the copy starts from the shipped file.
    if (const char *source = getenv("KORVA_SOURCE_DIR"))
      std::filesystem::copy_file(std::string(source) + "/demo/data/korva.cfg", File("data/korva.cfg"),
                                 std::filesystem::copy_options::overwrite_existing);
    // A log left by running the engine in the built game would read as this
    // run's before it has started.
    std::filesystem::remove(File("korva.log"));
  }
  std::string File(const std::string &name) const { return dir + "/" + name; }
  std::string Log() const { return TestReadFile(File("korva.log")); }
  // Changes one setting of the copy's configuration.
  void SetConfig(const std::string &group, const std::string &key, const std::string &value);
};

struct KorvaChild {
  pid_t pid = -1;
  std::string outPath, errPath;
};

// Starts the engine in folder with args; env entries ("NAME=value") are set on
// top of the test's own environment. Standard output and error go to files
// in the folder.
inline KorvaChild KorvaStart(const std::string &folder, const std::vector<std::string> &args,
                             const std::vector<std::string> &env = {}) {
  KorvaChild child;
  child.outPath = folder + "/test-stdout.txt";
  child.errPath = folder + "/test-stderr.txt";
  child.pid = fork();
  if (child.pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(126);
    if (!freopen(child.outPath.c_str(), "w", stdout) || !freopen(child.errPath.c_str(), "w", stderr)) _exit(126);
    for (const std::string &entry : env) putenv(const_cast<char *>(entry.c_str()));
    std::vector<char *> argv;
    argv.push_back(const_cast<char *>(KORVA_EXE));
    for (const std::string &arg : args) argv.push_back(const_cast<char *>(arg.c_str()));
    argv.push_back(nullptr);
    execv(KORVA_EXE, argv.data());
    _exit(127);
  }
  return child;
}

// The exit code, -(signal) when a signal ended it, or -1000 when it still ran
// after timeoutMs (it is then killed). The tests keep the default: it only
// keeps a run that never ends from hanging the test, and an engine under a
// sanitizer on a loaded machine may take many times its usual time.
constexpr int kKorvaWaitMs = 240000;
inline int KorvaWait(KorvaChild &child, int timeoutMs = kKorvaWaitMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  int status = 0;
  while (waitpid(child.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(child.pid, SIGKILL);
      waitpid(child.pid, &status, 0);
      return -1000;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return WIFSIGNALED(status) ? -WTERMSIG(status) : -999;
}

// One whole run: exit code, standard output and standard error.
struct KorvaResult {
  int code;
  std::string out, err;
};

inline KorvaResult KorvaRun(const std::string &folder, const std::vector<std::string> &args,
                            const std::vector<std::string> &env = {}) {
  KorvaChild child = KorvaStart(folder, args, env);
  KorvaResult result;
  result.code = KorvaWait(child);
  result.out = TestReadFile(child.outPath);
  result.err = TestReadFile(child.errPath);
  return result;
}

// The environment of a headless run.
inline const std::vector<std::string> kHeadless = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};

// Sets key = value in the group of a definition text (the first line of the
// key there, case ignored); the key is added at the group's top when missing.
inline void SetKey(std::string &text, const std::string &group, const std::string &key, const std::string &value) {
  std::istringstream in(text);
  std::string line, out, current;
  bool done = false;
  auto lower = [](std::string s) {
    for (char &c : s) c = (char)std::tolower((unsigned char)c);
    return s;
  };
  while (std::getline(in, line)) {
    std::string trimmed = line.substr(0, line.find(';'));
    if (!trimmed.empty() && trimmed[0] == '[') {
      current = lower(trimmed.substr(1, trimmed.find(']') - 1));
      out += line + "\n";
      if (!done && current == lower(group)) {
        // Added here; a later line of the key is dropped.
        out += key + " = " + value + "\n";
        done = true;
      }
      continue;
    }
    if (current == lower(group)) {
      std::string name = lower(trimmed.substr(0, trimmed.find_first_of(" \t=")));
      if (name == lower(key)) continue;
    }
    out += line + "\n";
  }
  if (!done) out += "[" + group + "]\n" + key + " = " + value + "\n";
  text = out;
}

inline void DemoGameCopy::SetConfig(const std::string &group, const std::string &key, const std::string &value) {
  std::string cfg = TestReadFile(File("data/korva.cfg"));
  SetKey(cfg, group, key, value);
  std::ofstream(File("data/korva.cfg"), std::ios::binary) << cfg;
}

// A copy of the demo game set for unthrottled test runs: no first-run
// rewrite or information box, the debug mode with speed-up on, the debug
// keys (F1 and Ctrl+F1 knock a side out) that the shipped settings leave
// off, and the given round time.
struct TestGame : DemoGameCopy {
  explicit TestGame(int roundTime = 30) {
    SetConfig("Config", "FirstRun", "0");
    SetConfig("Debug", "Debug", "1");
    SetConfig("Debug", "AllowDebugKeys", "1");
    SetConfig("Debug", "SpeedUp", "1");
    SetConfig("Options", "Time", std::to_string(roundTime));
  }
  // The environment of a run: headless, the event script when there is one,
  // and env on top.
  std::vector<std::string> RunEnv(const std::string &script, const std::vector<std::string> &env) {
    std::vector<std::string> all = kHeadless;
    if (!script.empty()) {
      std::ofstream(temp.File("events.txt")) << script;
      all.push_back("KORVA_EVENT_SCRIPT=" + temp.File("events.txt"));
    }
    all.insert(all.end(), env.begin(), env.end());
    return all;
  }
  KorvaChild Start(const std::vector<std::string> &args, const std::string &script = "",
                   const std::vector<std::string> &env = {}) {
    return KorvaStart(dir, args, RunEnv(script, env));
  }
  KorvaResult Run(const std::vector<std::string> &args, const std::string &script = "",
                  const std::vector<std::string> &env = {}) {
    KorvaChild child = Start(args, script, env);
    KorvaResult result;
    result.code = KorvaWait(child);
    result.out = TestReadFile(child.outPath);
    result.err = TestReadFile(child.errPath);
    return result;
  }
};

// The files a run added to the characters' folders: the hint files.
inline std::vector<std::string> AddedCharFiles(const DemoGameCopy &game) {
  std::vector<std::string> added;
  for (const auto &entry : std::filesystem::recursive_directory_iterator(game.File("chars"))) {
    const std::string rel = std::filesystem::relative(entry.path(), game.dir).string();
    if (entry.is_regular_file() && !std::filesystem::exists(std::string(KORVA_DEMO_GAME) + "/" + rel))
      added.push_back(entry.path().string());
  }
  return added;
}

// The texts must appear in text in this order; the first one missing (or out
// of order), else empty.
inline std::string MissingInOrder(const std::string &text, const std::vector<std::string> &parts) {
  size_t at = 0;
  for (const std::string &part : parts) {
    size_t found = text.find(part, at);
    if (found == std::string::npos) return part;
    at = found + part.size();
  }
  return "";
}

#endif
