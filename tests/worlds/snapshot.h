// The snapshot comparison: the machine as seen from outside before and after a removal, and
// what differs between the two against what may go.
#pragma once

#include "expectation.h"

#include <map>
#include <string>
#include <vector>

namespace worlds {

// The machine as seen from outside: every entry and key.
struct Snapshot {
    struct Item {
        Name path;
        uint32_t attributes;
        std::string target;
        bool pending = false; // deleted once another process lets go (Windows)
    };
    std::map<Name, Item> entries;            // by folded path
    std::map<std::string, std::string> keys; // folded -> as listed
};

// What differs between a before and an after snapshot against the expectation; count is what
// the engine returned. Each line is one broken promise.
std::vector<std::string> Compare(const Expectation &expect, const Snapshot &before,
                                 const Snapshot &after, int count);

} // namespace worlds
