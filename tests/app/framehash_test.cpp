// The frame hash of the whole-program tests covers a frame's visible pixels:
// the bytes that pad each row of an odd-width 16-bit target (never drawn,
// never cleared) must not change it, any pixel must.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstring>

#include "game/app/app.h"

TEST(FrameHash, CoversTheVisiblePixelsOnly) {
  ScreenTarget *target = ScreenTargetCreate(3, 2);
  ASSERT_NE(target, nullptr);
  SDL_Surface *s = ScreenTargetSurface(target, 0);
  ASSERT_NE(s, nullptr);
  ASSERT_GT(s->pitch, 3 * 2) << "the rows are not padded";
  auto *bytes = static_cast<uint8_t *>(s->pixels);
  std::memset(bytes, 0x11, (size_t)s->pitch * 2);
  const uint64_t first = FrameHashOf(target);
  for (int y = 0; y < 2; y++) bytes[y * s->pitch + 6] ^= 0xFF;  // the padding of each row
  EXPECT_EQ(FrameHashOf(target), first);
  bytes[s->pitch + 5] ^= 0x01;  // the last pixel's high byte
  EXPECT_NE(FrameHashOf(target), first);
  EXPECT_EQ(FrameHashOf(nullptr), 0u);
  SprArchiveFree(target);
}
