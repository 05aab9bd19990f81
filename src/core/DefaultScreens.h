#pragma once

#include <memory>

class Screens;

// The pages a Vellora object uses unless it is given others. The core knows
// no forms: whoever builds them (the library, when it is loaded) registers
// how they are made.
namespace DefaultScreens {

using Maker = std::shared_ptr<Screens> (*)();

void setMaker(Maker maker);
// The registered pages, or nullptr when nobody registered any.
std::shared_ptr<Screens> make();

} // namespace DefaultScreens
