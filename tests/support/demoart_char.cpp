// The demo game's two characters: their sprites, sounds and palette files.
#include <string>

#include "tests/support/charwrite.h"
#include "tests/support/demoart_local.h"

DemoCharArt DemoCharacterArt(int variant) {
  const std::string name = variant == 0 ? "ember" : "frost";
  CharFixture f = CharFixtureMake(name);
  DemoCharArt art;
  art.name = name;
  art.images = f.images;
  art.palettes = f.palettes;
  art.sounds = f.sounds;
  art.acts = f.acts;
  // The portraits: small, big and the victory screen's.
  art.images[2].width = art.images[2].height = 24;
  art.images[2].pixels.assign(24 * 24, (uint8_t)(variant == 0 ? 3 : 17));
  SprFixImage big = art.images[2];
  big.number = 1;
  big.width = big.height = 96;
  big.pixels.assign(96 * 96, (uint8_t)(variant == 0 ? 5 : 19));
  SprFixImage victory = big;
  victory.number = 2;
  art.images.push_back(big);
  art.images.push_back(victory);
  return art;
}
