// Shared helpers of the shell tests: a game block with a small configuration,
// and a fatal-exit hook that unwinds with the assembled message.
#ifndef KORVA_TESTS_APP_APP_TEST_UTIL_H
#define KORVA_TESTS_APP_APP_TEST_UTIL_H

#include <gtest/gtest.h>

#include <string>

#include "game/app/app.h"

// Thrown by the test hook of the fatal exit.
struct FatalExit {
  std::string message;
};

inline void ThrowFatal(const char *message) { throw FatalExit{message ? message : ""}; }

// Installs the throwing hook for one scope.
struct FatalHook {
  FatalHook() { ErrorExitHook = ThrowFatal; }
  ~FatalHook() { ErrorExitHook = nullptr; }
};

// A fresh zero-filled block with the configuration the engine objects need.
inline void AppBlockAlloc(int width = 64, int height = 48) {
  GameVarsFree();
  ASSERT_EQ(GameVarsAlloc(), 1);
  Config &c = Game->config;
  c.videoWidth = width;
  c.videoHeight = height;
  c.layeredSpriteMax = 32;
  c.afterImageMax = 1;
  c.spriteDecompressionBufferSize = 128;
  c.helperMax = 4;
  c.gameCoord[0] = 640;
  c.gameCoord[1] = 480;
}

// Frees the block at the end of a test, whatever happened.
struct AppBlock {
  explicit AppBlock(int width = 64, int height = 48) { AppBlockAlloc(width, height); }
  ~AppBlock() {
    GameVarsFree();
    LibErrorCode = 0;
    LibErrorText[0] = 0;
    LibOutOfMemory = 0;
  }
  AppBlock(const AppBlock &) = delete;
  AppBlock &operator=(const AppBlock &) = delete;
};

#endif
