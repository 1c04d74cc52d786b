// What may go: a model of the removal built from the promises alone, run over the laid world
// under the platform's answers.
#include "expectation.h"

#include "win32_paths.h"

#include <algorithm>
#include <memory>
#include <unordered_map>

namespace worlds {
namespace {

Tri And(Tri a, Tri b) {
    return std::min(a, b);
}
Tri Max(Tri a, Tri b) {
    return std::max(a, b);
}
Tri Not(Tri a) {
    return static_cast<Tri>(2 - a);
}

struct Node {
    Name name, path;
    Name folded; // the path's, the model's key
    Name target; // a link's
    EntryKind kind = kFolder;
    uint32_t attributes = 0x10;
    bool refuses = false, unreadable = false, falseRemoval = false;
    bool tried = false;      // a held file whose removal was tried: Windows keeps it pending
    bool otherNames = false; // a file with several names, which share its attributes
    std::vector<Node *> children;
    Tri gone = kNo;
};

struct Model {
    std::vector<std::unique_ptr<Node>> nodes;
    std::unordered_map<Name, Node *> byPath; // looked up only, never walked in order
    std::vector<Node *> roots;               // children of the drive roots

    Node *Find(const Name &path) const {
        auto found = byPath.find(Fold(path));
        return found == byPath.end() ? nullptr : found->second;
    }
};

Name Leaf(const Name &path) {
    size_t cut = path.rfind(u'\\');
    return cut == Name::npos ? path : path.substr(cut + 1);
}

std::unique_ptr<Model> Build(const std::vector<Laid> &entries, const Answers &platform) {
    auto model = std::make_unique<Model>();
    for (const Laid &laid : entries) {
        auto node = std::make_unique<Node>();
        node->path = laid.path;
        node->folded = Fold(laid.path);
        node->name = Leaf(laid.path);
        node->kind = laid.kind;
        node->target = laid.target;
        node->attributes = laid.attributes;
        node->refuses = laid.refusesDeletion;
        node->unreadable = laid.attributesUnreadable;
        node->falseRemoval = laid.falseRemoval;
        // Reparse points and names of one file: a reparse point is a link to the engine when it
        // is a folder, when its tag is a name surrogate, and when no tag is listed (Wine).
        const uint32_t nameSurrogate = 0x20000000;
        if (laid.reparseTag != 0 &&
            (laid.kind == kFolder || !platform.windows || (laid.reparseTag & nameSurrogate) != 0)) {
            node->kind = kLink;
        }
        if (!laid.nameOf.empty()) {
            node->otherNames = true;
            model->Find(laid.nameOf)->otherNames = true;
        }
        Node *raw = node.get();
        model->byPath[raw->folded] = raw;
        // Folding keeps every unit in its place: the parent's key is the start of the node's.
        size_t cut = raw->folded.rfind(u'\\');
        auto parent = model->byPath.find(cut == Name::npos ? Name() : raw->folded.substr(0, cut));
        if (parent != model->byPath.end()) {
            parent->second->children.push_back(raw);
        }
        model->nodes.push_back(std::move(node));
    }
    return model;
}

struct Pauses {
    int min = 0, max = 0;
};

// Whether a listed entry is reached through the name it is listed with: a plain Windows-1252
// name is; any other may be, through its short name. folderLength < 0: the folder was reached
// through a short name, so its path's length is not known (only that it is shorter).
Tri Reach(const Node *node, int folderLength, int extra, const Answers &platform) {
    bool plain = IsAnsi(node->name) && IsPlain(node->name);
    if (folderLength < 0) {
        return kMaybe;
    }
    int length = folderLength + static_cast<int>(node->name.size()) + extra;
    if (plain) {
        return length <= kPathLimit ? kYes : kNo;
    }
    // A volume that makes no short names gives such an entry no other name.
    if (platform.windows && !platform.shortNames) {
        return kNo;
    }
    return folderLength + 1 + extra <= kPathLimit ? kMaybe : kNo;
}

// An entry another process holds (falseRemoval) goes at once only where removals are
// POSIX-style; elsewhere it waits for its holder.
bool Removable(const Node *node, const Answers &platform) {
    bool held = node->falseRemoval && !(platform.windows && platform.posixDeletion);
    // A read-only file with other names could only go by clearing the bit for them all.
    bool shared = node->otherNames && (node->attributes & 0x1) != 0;
    return !node->refuses && !node->unreadable && !held && !shared && node->kind != kLink;
}

Tri AllGone(const Node *node) {
    Tri all = kYes;
    for (const Node *child : node->children) {
        all = And(all, child->gone);
    }
    return all;
}

// The tree walk in a folder that is listed with certainty `listed`, whose path with its
// backslash has `length` characters.
void Walk(Node *folder, int length, Tri listed, const Answers &platform, Pauses &pauses) {
    for (Node *child : folder->children) {
        if (child->gone == kYes || child->kind == kLink) {
            continue;
        }
        Tri present = Not(child->gone);
        if (child->unreadable) {
            // Searched and paused over, or left at once; never removed.
            if (And(listed, Reach(child, length, 0, platform)) != kNo) {
                pauses.max += 1;
            }
            continue;
        }
        if (child->kind == kFile) {
            Tri reach = And(listed, Reach(child, length, 0, platform));
            // Windows keeps a held file listed, pending deletion, once its removal was tried,
            // and no longer tells its attributes: a later walk takes it for a folder, pausing.
            if (child->falseRemoval && platform.windows && !platform.posixDeletion &&
                reach != kNo) {
                pauses.max += child->tried ? 1 : 0;
                child->tried = true;
            }
            child->gone = Max(child->gone, Removable(child, platform) ? reach : kNo);
            continue;
        }
        // A folder is descended into when its entries' paths can be built (its backslash and
        // "*.*" fit).
        Tri descend = And(And(listed, present), Reach(child, length, 4, platform));
        Tri named = And(listed, Reach(child, length, 1, platform));
        if (descend == kYes) {
            pauses.min += 1;
        }
        if (descend != kNo) {
            pauses.max += 1;
            bool exact = length >= 0 && IsAnsi(child->name) && IsPlain(child->name);
            Walk(child, exact ? length + static_cast<int>(child->name.size()) + 1 : -1, descend,
                 platform, pauses);
        } else if (named != kNo) {
            pauses.max += 1; // near the limit: an engine may pause and try it
        }
        Tri removed = Removable(child, platform)
                          ? And(Max(descend, And(named, kMaybe)), AllGone(child))
                          : kNo;
        child->gone = Max(child->gone, removed);
    }
}

std::vector<std::string> Chain(const std::string &base, const std::string &below) {
    // The folders from base (excluded) down to base + below, each with its backslash.
    std::vector<std::string> chain;
    for (size_t i = 0; i < below.size(); ++i) {
        if (below[i] == '\\') {
            chain.push_back(base + below.substr(0, i + 1));
        }
    }
    return chain;
}

struct Step {
    std::string base;  // usable base, with its backslash
    std::string below; // publisher, folder, backslash
};

// A folder step: tree walk, then parent walk. Returns the pauses it takes.
Pauses RunStep(Model &model, const Step &step, const Answers &platform, Expectation &expect) {
    Pauses pauses;
    if (step.base.empty()) {
        return pauses;
    }
    std::string root = step.base + step.below;
    expect.bases.push_back(FoldAnsi(step.base));
    std::vector<std::string> chain = Chain(step.base, step.below);
    for (const std::string &folder : chain) {
        (folder == root ? expect.ownFolders : expect.ownParents).push_back(FoldAnsi(folder));
    }
    if (static_cast<int>(root.size()) > kPathLimit) {
        return pauses;
    }
    // A link among its own folders below the base: the step is skipped. Under Wine one that
    // leads nowhere is invisible to the platform, as if nothing were there; one that leads
    // through itself is a loop, which the platform refuses to open. Its target is taken as an
    // earlier step left it: when that step may have removed it, the parent walk may or may not
    // run. Windows shows every link as itself, whatever its target.
    bool walkCertain = true;
    for (const std::string &folder : chain) {
        Name path = FromAnsi(folder.substr(0, folder.size() - 1));
        Node *node = model.Find(path);
        if (node != nullptr && node->kind == kLink) {
            Name below = Fold(path) + u"\\";
            bool loops = Fold(node->target).compare(0, below.size(), below) == 0;
            bool driveRoot =
                node->target.size() <= 3 && node->target.size() >= 2 && node->target[1] == u':';
            Node *target = model.Find(node->target);
            if (platform.windows || loops || driveRoot ||
                (target != nullptr && target->gone == kNo)) {
                return pauses;
            }
            walkCertain = walkCertain && (target == nullptr || target->gone == kYes);
        }
    }
    Node *top = model.Find(FromAnsi(root.substr(0, root.size() - 1)));
    if (top != nullptr && top->kind == kFolder && top->gone != kYes && !top->unreadable &&
        static_cast<int>(root.size()) + 3 <= kPathLimit) {
        Walk(top, static_cast<int>(root.size()), Not(top->gone), platform, pauses);
    }
    // The parent walk: every level from the root up to the base, one pause each.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        pauses.min += walkCertain ? 1 : 0;
        pauses.max += 1;
        Node *node = model.Find(FromAnsi(it->substr(0, it->size() - 1)));
        if (node != nullptr && node->kind == kFolder && node->gone != kYes &&
            Removable(node, platform)) {
            node->gone = Max(node->gone, AllGone(node));
        }
    }
    return pauses;
}

struct KeyNode {
    std::string key; // "HKCU\\path", folded
    bool link = false;
    std::vector<KeyNode *> children;
    Tri gone = kNo;
};

// Deepest first: a key goes when it is no link and everything below it went.
void RemoveKeyTree(KeyNode *key) {
    Tri all = kYes;
    for (KeyNode *child : key->children) {
        if (!child->link) {
            RemoveKeyTree(child);
        }
        all = And(all, child->gone);
    }
    key->gone = key->link ? kNo : all;
}

void Simulate(const World &world, const std::optional<std::string> &installBase,
              const Answers &platform, Model &model,
              std::map<std::string, std::unique_ptr<KeyNode>> &keys, Expectation &expect,
              Pauses &pauses) {
    const Title &title = CatalogueTitle(world.title);
    const std::string accented = "Lu Var\xE9no\\";
    auto add = [&](Pauses step) {
        pauses.min += step.min;
        pauses.max += step.max;
    };
    std::string programFiles = UsableBase(installBase);
    // Twins: each step is followed by the same below its twin's base (the VirtualStore on NT 6.0
    // and later; the all-users folders on the NT family, as XP and 10 both are).
    std::string store = VirtualStoreBase(world, installBase);
    add(RunStep(model, {programFiles, accented + title.installFolder + "\\"}, platform, expect));
    add(RunStep(model, {store, accented + title.installFolder + "\\"}, platform, expect));
    if (title.alsoUnaccented) {
        add(RunStep(model, {programFiles, std::string("Lu Vareno\\") + title.installFolder + "\\"},
                    platform, expect));
        add(RunStep(model, {store, std::string("Lu Vareno\\") + title.installFolder + "\\"},
                    platform, expect));
    }
    if (title.menuGroup[0] != '\0') {
        add(RunStep(model, {UsableBase(world.programs), accented + title.menuGroup + "\\"},
                    platform, expect));
        add(RunStep(model, {UsableBase(world.commonPrograms), accented + title.menuGroup + "\\"},
                    platform, expect));
    }
    for (const std::optional<std::string> *value : {&world.desktop, &world.commonDesktop}) {
        std::string desktop = UsableBase(*value);
        if (desktop.empty()) {
            continue;
        }
        std::string shortcut = desktop + title.shortcutName + ".lnk";
        expect.bases.push_back(FoldAnsi(desktop));
        expect.ownFiles.push_back(FoldAnsi(shortcut));
        Node *node = model.Find(FromAnsi(shortcut));
        if (static_cast<int>(shortcut.size()) <= kPathLimit && node != nullptr &&
            node->kind == kFile && Removable(node, platform)) {
            node->gone = kYes;
        }
    }
    if (title.registryKey[0] != '\0') {
        for (const std::string &key :
             {std::string("HKCU\\Software\\Lu Vareno\\") + title.registryKey,
              std::string("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                  title.registryKey}) {
            expect.ownKeys.push_back(FoldAnsi(key));
            auto found = keys.find(FoldAnsi(key));
            if (found != keys.end()) {
                RemoveKeyTree(found->second.get());
            }
        }
        // Keys: the publisher's key goes once nothing is left in it (no world gives it values).
        expect.publisherKey = FoldAnsi("HKCU\\Software\\Lu Vareno");
        auto publisher = keys.find(expect.publisherKey);
        if (publisher != keys.end() && !publisher->second->link) {
            Tri all = kYes;
            for (KeyNode *child : publisher->second->children) {
                all = And(all, child->gone);
            }
            publisher->second->gone = all;
        }
    }
}

std::map<std::string, std::unique_ptr<KeyNode>> BuildKeys(const std::vector<LaidKey> &laidKeys) {
    std::map<std::string, std::unique_ptr<KeyNode>> keys;
    for (const LaidKey &laid : laidKeys) {
        std::string path = FoldAnsi((laid.currentUser ? "HKCU\\" : "HKLM\\") + laid.path);
        auto node = std::make_unique<KeyNode>();
        node->key = path;
        node->link = laid.link;
        auto parent = keys.find(path.substr(0, path.rfind('\\')));
        if (parent != keys.end()) {
            parent->second->children.push_back(node.get());
        }
        keys[path] = std::move(node);
    }
    return keys;
}

} // namespace

Expectation Expect(const World &world, const Answers &platform) {
    return Expect(world, Lay(world), LayKeys(world), platform);
}

Expectation Expect(const World &world, const std::vector<Laid> &laid,
                   const std::vector<LaidKey> &laidKeys, const Answers &platform) {
    Expectation expect;
    auto model = Build(laid, platform);
    auto keys = BuildKeys(laidKeys);
    Pauses pauses;
    Simulate(world, world.programFiles, platform, *model, keys, expect, pauses);
    if (world.programFilesLater) {
        // The base changes after its first lookup: what may go is what would go under either
        // base; nothing outside both.
        auto other = Build(laid, platform);
        auto otherKeys = BuildKeys(laidKeys);
        Pauses otherPauses;
        Simulate(world, world.programFilesLater, platform, *other, otherKeys, expect, otherPauses);
        for (auto &node : model->nodes) {
            Tri theirs = other->byPath.at(node->folded)->gone;
            bool both = node->gone == kYes && theirs == kYes;
            node->gone = both ? kYes : Max(node->gone, theirs) == kNo ? kNo : kMaybe;
        }
        expect.pausesKnown = false;
    }
    for (auto &node : model->nodes) {
        expect.entries[node->folded] = node->gone;
    }
    for (auto &key : keys) {
        expect.keys[key.first] = key.second->gone;
    }
    expect.minPauses = pauses.min;
    expect.maxPauses = pauses.max;
    for (const Swap &swap : world.swaps) {
        expect.swapped.push_back(Fold(PlacePath(world, swap.folder)));
        expect.pausesKnown = false;
    }
    // Keys
    for (const KeySwap &swap : world.keySwaps) {
        expect.swappedKeys.push_back(FoldAnsi("HKCU\\" + swap.key));
    }
    return expect;
}

} // namespace worlds
