// Worlds over the simulated Windows: laid out, removed by the engine, and judged.
#pragma once

#include "world.h"

#include <string>
#include <vector>

namespace worlds {

// What the simulation this build links can show: real Unicode names, links of keys, false
// removals and swaps. Off, worlds hold only what the Windows-1252 forms can make.
#ifdef WORLDS_SIM_UNICODE
const bool kSimHasUnicode = true;
#else
const bool kSimHasUnicode = false;
#endif

// The classes this simulation can lay out.
Classes SimClasses();

// Resets the simulation, chooses the platform's answers and lays the world out in it.
void Materialise(const World &world, const Answers &answers = Answers());

// Lays the world out, runs the engine on its row, and returns every broken promise.
std::vector<std::string> RunWorld(const World &world, const Answers &answers = Answers());

} // namespace worlds
