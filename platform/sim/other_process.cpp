// The other processes a test can script against the program: one that swaps a folder for a link
// between two calls, one that holds an entry open so that its removal waits, and the machine's
// owner, who renames, removes and makes immutable past every handle and attribute.
//
// Leaves out: processes that run on their own: each acts only before the call a test names.
#include "platform/sim/file_system.h"
#include "platform/sim/names.h"

namespace sim {

using namespace fs;

namespace {

struct Swap {
    std::string call;
    int callsLeft;
    std::u16string folder, target;
};
std::vector<Swap> swaps;
int swapsDone = 0;
int swapsRefused = 0;

// Another process renames the folder away and puts a link in its place, as it can unless a
// handle open without delete sharing stops it.
void PerformSwap(const Swap &swap) {
    Node *folder = LookupLiteral(swap.folder);
    if (folder == nullptr || folder->parent == nullptr || !CanOpenForDeletion(folder)) {
        ++swapsRefused;
        return;
    }
    Node *parent = folder->parent;
    std::u16string original = folder->name;
    std::u16string moved = original + u".old";
    while (Child(parent, moved) != nullptr) {
        moved += u"~";
    }
    folder->name = moved;
    folder->shortName = FreshShortName(parent, moved);
    Node *link =
        AddChild(parent, original, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT);
    link->linkTarget = swap.target;
    ++swapsDone;
}

std::u16string Wide(const std::string &ansi) {
    return WidenAnsi(ansi);
}

} // namespace

namespace fs {

void ResetOtherProcess() {
    swaps.clear();
    swapsDone = 0;
    swapsRefused = 0;
}

} // namespace fs

void BeforeFileCall(const std::string &name) {
    for (size_t i = 0; i < swaps.size();) {
        if (swaps[i].call == name && --swaps[i].callsLeft == 0) {
            Swap swap = swaps[i];
            swaps.erase(swaps.begin() + static_cast<long>(i));
            PerformSwap(swap);
        } else {
            ++i;
        }
    }
}

void ScheduleSwap(const std::string &call, int nth, const std::u16string &folder,
                  const std::u16string &target) {
    swaps.push_back({call, nth, folder, target});
}
int SwapsDone() {
    return swapsDone;
}
int SwapsRefused() {
    return swapsRefused;
}

void ReportRemovalWithoutRemoving(const std::u16string &path) {
    if (Node *node = EntryToChange(path, "a removal that does not happen")) {
        node->heldElsewhere = true;
    }
}
void ReportRemovalWithoutRemoving(const std::string &path) {
    ReportRemovalWithoutRemoving(Wide(path));
}

void RenameEntry(const std::u16string &from, const std::u16string &to) {
    Node *node = EntryToChange(from, "renaming");
    Literal target = ParseLiteral(to);
    if (node == nullptr || !target.valid || target.parts.empty()) {
        return;
    }
    Node *parent =
        Through(Walk(DriveRoot(target.drive, false), target.parts, target.parts.size() - 1, 8));
    if (parent == nullptr || Child(parent, target.parts.back()) != nullptr) {
        Fault("a test renamed an entry onto a missing folder or an existing entry");
        return;
    }
    MoveNode(node, parent, target.parts.back());
}

void RemoveEntry(const std::u16string &path) {
    if (Node *node = EntryToChange(path, "removing")) {
        Unlink(node);
    }
}

void MakeImmutable(const std::u16string &path) {
    if (Node *node = EntryToChange(path, "immutable")) {
        node->immutable = true;
    }
}

} // namespace sim
