// Worlds over the simulated Windows: laid out, removed by the engine, and judged.
#pragma once

#include "world.h"

#include <string>
#include <vector>

namespace worlds {

// Resets the simulation, chooses the platform's answers and lays the world out in it.
void Materialise(const World &world, const Answers &answers = Answers());

// Lays the world out, runs the engine on its row, and returns every broken promise.
std::vector<std::string> RunWorld(const World &world, const Answers &answers = Answers());

} // namespace worlds
