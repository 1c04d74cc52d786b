// RapidCheck generators of worlds: every choice is a pick that RapidCheck can shrink.
#pragma once

#include "world.h"

#include <rapidcheck.h>

namespace worlds {

// Worlds that draw only from the given classes.
rc::Gen<World> GenWorld(Classes classes);

// The classes named by the environment variable WORLDS_CLASSES ("handled" when unset), for
// Wine's answers or Windows'.
Classes ClassesFromEnvironment(bool windows);

// How RapidCheck prints a world: readably, with every full path.
void showValue(const World &world, std::ostream &out);

} // namespace worlds
