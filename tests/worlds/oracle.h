// The remover's promises, checked on one world: what must go, what must stay, the count, the
// pauses, the handles and the calls. Written from the promises, not from the engine.
#pragma once

#include "world.h"

#include <map>
#include <string>
#include <vector>

namespace worlds {

// What a removal may do to one entry or key.
enum Tri { kNo = 0, kMaybe = 1, kYes = 2 };

struct Expectation {
    std::map<Name, Tri> entries;     // by folded full path: does it disappear?
    std::map<std::string, Tri> keys; // by "HKCU\\" or "HKLM\\" and the folded path
    int minPauses = 0, maxPauses = 0;
    bool pausesKnown = true;
    // Folders another process swaps for a link during the run (folded): what was at or below
    // them may move away, the count and the pauses are then not known, and the entries the swap
    // makes are not the engine's.
    std::vector<Name> swapped;
    // Paths the engine may hand a call (folded Windows-1252, full): its own chains and trees.
    std::vector<std::string> ownFolders; // the title's roots: anything at or below may be used
    std::vector<std::string> ownParents; // folders between a base and a root (no base)
    std::vector<std::string> bases;      // looked at, never changed
    std::vector<std::string> ownFiles;   // the shortcut
    std::vector<std::string> ownKeys;    // the title's keys: anything at or below
    // Keys: the publisher's key, which may go alone; the keys another process swaps for links
    // during the run (folded, with their hive): what was at or below them is its doing, and
    // the count is then not known.
    std::string publisherKey;
    std::vector<std::string> swappedKeys;
};

// The expectation for a world, from its laid entries and keys, under the platform's answers.
Expectation Expect(const World &world, const Answers &answers = Answers());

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

// The call log against the paths the title owns.
struct LoggedCall {
    std::string name, args;
    std::string path, second; // the paths or keys it names (a key as "HKLM\\...")
};
std::vector<std::string> CheckCalls(const Expectation &expect,
                                    const std::vector<LoggedCall> &calls);

// Win32's reading of a path: separators, "." and "..", trailing dots and spaces; folded.
// Sets *device when a component names a device.
std::string NormalPath(const std::string &ansi, bool *device);
std::string FoldAnsi(const std::string &text);

} // namespace worlds
