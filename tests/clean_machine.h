// The one check that a simulated machine was left clean, shared by the unit tests, the fuzzers
// and the generated worlds: every key, search and handle closed, every block freed or handed
// over and none left locked, the clipboard closed, each library freed as often as it was
// loaded, and no rule of Windows broken.
#pragma once

#include "platform/sim/sim.h"

#include <string>
#include <vector>

// What is not clean, one line each ("what: how much"), empty when all is.
inline std::vector<std::string> WhatIsNotClean() {
    std::vector<std::string> unclean;
    for (const std::string &fault : sim::Faults()) {
        unclean.push_back("fault: " + fault);
    }
    const struct {
        const char *what;
        int count;
    } left[] = {
        {"registry keys left open", sim::OpenRegKeys()},
        {"searches left open", sim::OpenFindHandles()},
        {"file, folder, mutex, process or token handles left open", sim::OpenFileHandles()},
        {"heap blocks never freed", sim::LiveHeapBlocks()},
        {"global blocks neither freed nor handed over", sim::LiveGlobalBlocks()},
        {"global blocks left locked", sim::LockedGlobalBlocks()},
    };
    for (const auto &item : left) {
        if (item.count != 0) {
            unclean.push_back(std::string(item.what) + ": " + std::to_string(item.count));
        }
    }
    if (sim::IsClipboardOpen()) {
        unclean.push_back("clipboard: left open");
    }
    // The one library the programs load at run time.
    for (const char *library : {"powrprof.dll"}) {
        int loads = sim::LibraryLoads(library), frees = sim::LibraryFrees(library);
        if (loads != frees) {
            unclean.push_back(std::string("library not freed exactly once a load: ") + library +
                              " loaded " + std::to_string(loads) + ", freed " +
                              std::to_string(frees));
        }
    }
    return unclean;
}
