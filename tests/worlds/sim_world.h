// Worlds over the simulated Windows: laid out, removed by the engine, and judged.
#pragma once

#include "world.h"

#include <string>
#include <vector>

namespace worlds {

// Lays the world out, runs the engine on its title, and returns every broken promise.
std::vector<std::string> RunWorld(const World &world, const Answers &answers = Answers());

} // namespace worlds
