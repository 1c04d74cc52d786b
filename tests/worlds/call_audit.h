// The call audit: the calls the engine made, against the paths and keys the title owns.
#pragma once

#include "expectation.h"

#include <string>
#include <vector>

namespace worlds {

struct LoggedCall {
    std::string name, args;
    std::string path, second; // the paths or keys it names (a key as "HKLM\\...")
};

// Each line is one call that handed the platform what is not the title's, or that the remover
// never makes.
std::vector<std::string> CheckCalls(const Expectation &expect,
                                    const std::vector<LoggedCall> &calls);

} // namespace worlds
