// The demo game's two characters.
#include <string>

#include "tests/support/charwrite.h"
#include "tests/support/demoart_local.h"

CharFixture DemoCharacter(int variant) {
  const std::string name = variant == 0 ? "ember" : "frost";
  CharFixture f = CharFixtureMake(name);
  CharFixtureSetKey(f.def, "Info", "name", variant == 0 ? "\"Ember\"" : "\"Frost\"");
  CharFixtureSetKey(f.def, "Info", "displayname", variant == 0 ? "\"Ember\"" : "\"Frost\"");
  CharFixtureSetKey(f.def, "Info", "author", "\"K.O.R.V.A demo\"");
  CharFixtureSetKey(f.def, "Info", "pal.defaults", "1,3");
  // Every state the engine puts a character in, each playing its action and
  // going back to standing once that is over.
  static const int kStates[] = {5,   10,  11,  12,  20,  40,  50,  52,   100,  170,  175,  180,  181,
                                190, 191, 5000, 5001, 5010, 5011, 5020, 5030, 5035, 5040, 5050, 5070, 5080,
                                5100, 5110, 5120, 5150, 5200, 5210};
  for (int state : kStates) {
    const std::string n = std::to_string(state);
    f.st += "\n[Statedef " + n + "]\ntype = S\nphysics = S\nanim = 0\nctrl = 0\n\n[State " + n +
            ", end]\ntype = ChangeState\ntrigger1 = Time >= 20\nvalue = 0\nctrl = 1\n";
  }
  static const int kActions[] = {5,    6,    10,   11,   12,   20,   21,   40,   41,   42,   43,   47,   100,
                                 105,  120,  121,  122,  130,  131,  132,  140,  141,  142,  150,  151,  152,
                                 170,  175,  180,  181,  190,  191,  5000, 5001, 5002, 5005, 5006, 5007, 5010,
                                 5011, 5012, 5015, 5016, 5017, 5020, 5021, 5022, 5025, 5026, 5027, 5030, 5035,
                                 5040, 5050, 5070, 5080, 5090, 5100, 5110, 5120, 5150, 5160, 5170, 5200, 5210,
                                 5300};
  for (int action : kActions) f.air += "\n[Begin Action " + std::to_string(action) + "]\n0,0, 0,0, 5\n0,1, 0,0, 5\n";
  // The portraits: small, big and the victory screen's.
  f.images[2].width = f.images[2].height = 24;
  f.images[2].pixels.assign(24 * 24, (uint8_t)(variant == 0 ? 3 : 17));
  SprFixImage big = f.images[2];
  big.number = 1;
  big.width = big.height = 96;
  big.pixels.assign(96 * 96, (uint8_t)(variant == 0 ? 5 : 19));
  SprFixImage victory = big;
  victory.number = 2;
  f.images.push_back(big);
  f.images.push_back(victory);
  return f;
}
