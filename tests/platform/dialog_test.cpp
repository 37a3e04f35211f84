// When the text dialog may use a window: never under the dummy or offscreen
// drivers or without a display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/platform.h"

namespace {

// Checks the headless decision and the dialog's plain-text output by changing the process
// environment. An EnvSave at the top of each test keeps a variable's old state and puts it back on
// scope exit, even after a failed assertion, so later tests are unaffected. It records whether the
// variable existed, because unset and empty differ, and copies the value, because setenv may
// invalidate getenv's pointer.
struct EnvSave {
  const char *name;
  bool had;
  std::string value;
  explicit EnvSave(const char *n) : name(n), had(getenv(n) != nullptr), value(had ? getenv(n) : "") {}
  ~EnvSave() {
    if (had) {
      setenv(name, value.c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
};

// Null removes the variable, while "" sets it to an empty string; the table needs both.
void SetOrClear(const char *name, const char *value) {
  if (value) {
    setenv(name, value, 1);
  } else {
    unsetenv(name);
  }
}

TEST(TextDialog, HeadlessTable) {
  EnvSave driver("SDL_VIDEODRIVER"), display("DISPLAY"), wayland("WAYLAND_DISPLAY");
  struct Case {
    const char *driver;
    const char *display;
    const char *wayland;
    int headless;
  };
  // The driver name is matched whatever its case, an empty display counts as none, and a Wayland
  // display is enough without DISPLAY.
  const Case cases[] = {
      {"dummy", ":0", nullptr, 1},   {"DUMMY", ":0", nullptr, 1}, {"offscreen", ":0", nullptr, 1},
      {nullptr, nullptr, nullptr, 1}, {"x11", "", "", 1},          {nullptr, ":0", nullptr, 0},
      {"x11", ":1", nullptr, 0},      {nullptr, nullptr, "wayland-0", 0},
  };
  for (const Case &c : cases) {
    SetOrClear("SDL_VIDEODRIVER", c.driver);
    SetOrClear("DISPLAY", c.display);
    SetOrClear("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(PlatformHeadless(), c.headless) << (c.driver ? c.driver : "-") << " " << (c.display ? c.display : "-");
  }
}

TEST(TextDialog, HeadlessShowsOnStandardErrorOnly) {
  EnvSave driver("SDL_VIDEODRIVER");
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  testing::internal::CaptureStderr();
  // The shell substitutions and the %s must come out unchanged, so the text can be neither
  // expanded nor used as a format string.
  PlatformTextDialog("Caption", "$(touch /tmp/korva-dialog-shell) `no` 100%s");
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Caption\n\n$(touch /tmp/korva-dialog-shell) `no` 100%s\n");
}

}  // namespace
