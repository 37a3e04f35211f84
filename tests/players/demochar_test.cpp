// The demo game's drawn characters: every sprite the engine requires and every
// one their actions are drawn for is in the archive, with its four palettes,
// and every sound the characters' states play is in their sound archive.
#include <utility>
#include <vector>

#include "tests/players/players_fixture.h"
#include "tests/support/demoart.h"

namespace {

TEST(DemoCharacterArt, EverySpriteAndSoundIsThereAndLoads) {
  // Groups with images 0..count-1.
  static const int kFrames[][2] = {
      {0, 4},    {5, 2},    {10, 2},   {11, 2},   {12, 2},   {20, 6},    {21, 6},    {40, 1},    {41, 2},
      {42, 2},   {43, 2},   {47, 1},   {100, 6},  {105, 2},  {120, 1},   {121, 1},   {122, 1},   {130, 1},
      {131, 1},  {132, 1},  {140, 1},  {150, 2},  {151, 2},  {152, 2},   {170, 2},   {175, 2},   {180, 4},
      {181, 4},  {190, 6},  {191, 4},  {195, 4},  {200, 3},  {210, 4},   {230, 3},   {240, 4},   {400, 3},
      {410, 4},  {430, 3},  {440, 4},  {600, 2},  {610, 3},  {630, 2},   {640, 3},   {800, 3},   {810, 3},
      {1000, 4}, {1005, 4}, {1006, 4}, {1100, 5}, {1105, 3}, {3000, 6},  {3005, 4},  {3100, 4},  {3105, 3},
      {5100, 2}, {5110, 2}, {5120, 4}, {5150, 1}, {5160, 1}, {5170, 1},  {5200, 2},  {5210, 1},  {5300, 2},
      {9000, 3},
  };
  static const std::pair<int, int> kSounds[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}, {2, 0}, {2, 1},  {3, 0},
                                                {4, 0}, {4, 1}, {5, 0}, {11, 0}, {20, 0}, {21, 0}};
  for (int variant : {0, 1}) {
    SCOPED_TRACE(variant);
    MatchScope scope;
    const DemoCharArt art = DemoCharacterArt(variant);
    // The texts of the complete test character name every required action.
    CharFixture f = CompleteCharFixture();
    f.images = art.images;
    f.palettes = art.palettes;
    f.sounds = art.sounds;
    CharDef *def = CharCacheAcquire(scope.AddCharacter(f, art.name));
    ASSERT_NE(def, nullptr) << scope.Error();
    Player *p = scope.Place(1, def, 1);
    ASSERT_NE(p, nullptr);
    scope.ClearDebugText();
    EXPECT_EQ(PlayerCheckRequired(p), 1);
    EXPECT_EQ(scope.DebugText(), "");

    for (const auto &g : kFrames)
      for (int n = 0; n < g[1]; n++) EXPECT_NE(SprArchiveFindImage(def->Sprites, g[0], n), nullptr) << g[0] << "," << n;
    for (int group : {5000, 5001, 5002, 5010, 5011, 5012, 5020, 5040, 5041, 5042, 5060, 5061, 5062, 5070, 5071, 5072})
      for (int n : {0, 10, 20}) EXPECT_NE(SprArchiveFindImage(def->Sprites, group, n), nullptr) << group << "," << n;
    for (int group : {5030, 5031, 5032})
      for (int n = 0; n <= 50; n += 10) EXPECT_NE(SprArchiveFindImage(def->Sprites, group, n), nullptr) << group << "," << n;
    for (int n : {0, 10}) EXPECT_NE(SprArchiveFindImage(def->Sprites, 5080, n), nullptr);
    for (int k = 1; k <= 4; k++) EXPECT_NE(SprArchiveFindPal(def->Sprites, 1, k), nullptr) << "palette 1," << k;
    // The body stands about 76 pixels tall, its feet on the axis.
    const SprFixImage *stand = nullptr;
    for (const SprFixImage &image : art.images)
      if (image.group == 0 && image.number == 0) stand = &image;
    ASSERT_NE(stand, nullptr);
    EXPECT_EQ(stand->yAxis, stand->height - 1);
    EXPECT_GE(stand->height, 72);
    EXPECT_LE(stand->height, 92);

    for (const auto &[group, number] : kSounds) {
      bool found = false;
      for (const SndArchiveEntry &sound : art.sounds) found = found || (sound.group == (uint32_t)group && sound.number == (uint32_t)number);
      EXPECT_TRUE(found) << "sound " << group << "," << number;
    }
  }
}

}  // namespace
