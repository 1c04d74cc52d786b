// What may go: what a removal may do to each entry and key of a world, the pauses it may take
// and the paths it may hand the platform, under the platform's answers. Written from the
// promises, not from the engine.
#pragma once

#include "world.h"

#include <functional>
#include <map>
#include <optional>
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
    // Folders looked at but never changed, at or below (a step whose base is no base), and keys
    // opened only to read values (folded, with their hive).
    std::vector<std::string> lookedAt;
    std::vector<std::string> lookedAtKeys;
    // Whether the remover must say that something stayed (kYes), must say nothing (kNo), or
    // may do either; stayedBecause tells why it must.
    Tri stayed = kMaybe;
    std::string stayedBecause;
};

// The platform's short form of a folder's full path (no trailing backslash): every component
// that has a short name replaced by it; nullopt when the folder is not there. Without one,
// Expect models Wine's short names (only their lengths are right).
using ShortPaths = std::function<std::optional<Name>(const Name &folder)>;

// The expectation for a world, from its laid entries and keys, under the platform's answers.
Expectation Expect(const World &world, const Answers &platform,
                   const ShortPaths &shortPaths = ShortPaths());
// The same from the entries and keys as Lay and LayKeys give them, for a run that has them.
Expectation Expect(const World &world, const std::vector<Laid> &laid,
                   const std::vector<LaidKey> &laidKeys, const Answers &platform,
                   const ShortPaths &shortPaths = ShortPaths());

} // namespace worlds
