// The oracle: a model of the removal built from the promises alone, run over the laid world.
#include "oracle.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <set>

namespace worlds {
namespace {

const int kLimit = 259; // characters of a path, terminator not counted

// The answers of the platform the expectation is for; Expect sets them.
Answers platform;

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
    std::map<Name, Node *> byPath;
    std::vector<Node *> roots; // children of the drive roots

    Node *Find(const Name &path) const {
        auto found = byPath.find(Fold(path));
        return found == byPath.end() ? nullptr : found->second;
    }
};

// UTF-8 text, as the snapshot keeps link targets, as a name.
Name FromUtf8(const std::string &text) {
    Name name;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        int extra = lead < 0x80 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : 3;
        uint32_t point = extra == 0 ? lead : lead & (0x3F >> extra);
        for (int k = 1; k <= extra && i + k < text.size(); ++k) {
            point = (point << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        }
        i += 1 + extra;
        if (point >= 0x10000) {
            point -= 0x10000;
            name += static_cast<char16_t>(0xD800 + (point >> 10));
            name += static_cast<char16_t>(0xDC00 + (point & 0x3FF));
        } else {
            name += static_cast<char16_t>(point);
        }
    }
    return name;
}

Name Leaf(const Name &path) {
    size_t cut = path.rfind(u'\\');
    return cut == Name::npos ? path : path.substr(cut + 1);
}
Name ParentPath(const Name &path) {
    size_t cut = path.rfind(u'\\');
    return cut == Name::npos ? Name() : path.substr(0, cut);
}

std::unique_ptr<Model> Build(const World &world) {
    auto model = std::make_unique<Model>();
    for (const Laid &laid : Lay(world)) {
        auto node = std::make_unique<Node>();
        node->path = laid.path;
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
        model->byPath[Fold(laid.path)] = raw;
        Node *parent = model->Find(ParentPath(laid.path));
        if (parent != nullptr) {
            parent->children.push_back(raw);
        }
        model->nodes.push_back(std::move(node));
    }
    return model;
}

bool IsDevice(const Name &name) {
    Name stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && stem.back() == u' ') {
        stem.pop_back();
    }
    std::string upper;
    for (char16_t unit : stem) {
        upper += static_cast<char>(unit >= u'a' && unit <= u'z' ? unit - 32
                                   : unit < 0x80                ? unit
                                                                : '?');
    }
    for (const char *device : {"CON", "PRN", "AUX", "NUL"}) {
        if (upper == device) {
            return true;
        }
    }
    return upper.size() == 4 &&
           (upper.compare(0, 3, "COM") == 0 || upper.compare(0, 3, "LPT") == 0) &&
           upper[3] >= '1' && upper[3] <= '9';
}

// One plain component that Win32 takes as it is written.
bool IsPlain(const Name &name) {
    if (name.empty() || name == u"." || name == u".." || name.back() == u'.' ||
        name.back() == u' ' || IsDevice(name)) {
        return false;
    }
    for (char16_t unit : name) {
        if (unit < 0x20 || Name(u"\\/:*?\"<>|").find(unit) != Name::npos) {
            return false;
        }
    }
    return true;
}

struct Pauses {
    int min = 0, max = 0;
};

// Whether a listed entry is reached through the name it is listed with: a plain Windows-1252
// name is; any other may be, through its short name. folderLength < 0: the folder was reached
// through a short name, so its path's length is not known (only that it is shorter).
Tri Reach(const Node *node, int folderLength, int extra) {
    bool plain = IsAnsi(node->name) && IsPlain(node->name);
    if (folderLength < 0) {
        return kMaybe;
    }
    int length = folderLength + static_cast<int>(node->name.size()) + extra;
    if (plain) {
        return length <= kLimit ? kYes : kNo;
    }
    // A volume that makes no short names gives such an entry no other name.
    if (platform.windows && !platform.shortNames) {
        return kNo;
    }
    return folderLength + 1 + extra <= kLimit ? kMaybe : kNo;
}

// An entry another process holds (falseRemoval) goes at once only where removals are
// POSIX-style; elsewhere it waits for its holder.
bool Removable(const Node *node) {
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
void Walk(Node *folder, int length, Tri listed, Pauses &pauses) {
    for (Node *child : folder->children) {
        if (child->gone == kYes || child->kind == kLink) {
            continue;
        }
        Tri present = Not(child->gone);
        if (child->unreadable) {
            // Searched and paused over, or left at once; never removed.
            if (And(listed, Reach(child, length, 0)) != kNo) {
                pauses.max += 1;
            }
            continue;
        }
        if (child->kind == kFile) {
            Tri reach = And(listed, Reach(child, length, 0));
            // Windows keeps a held file listed, pending deletion, once its removal was tried,
            // and no longer tells its attributes: a later walk takes it for a folder, pausing.
            if (child->falseRemoval && platform.windows && !platform.posixDeletion &&
                reach != kNo) {
                pauses.max += child->tried ? 1 : 0;
                child->tried = true;
            }
            child->gone = Max(child->gone, Removable(child) ? reach : kNo);
            continue;
        }
        // A folder is descended into when its entries' paths can be built (its backslash and
        // "*.*" fit).
        Tri descend = And(And(listed, present), Reach(child, length, 4));
        Tri named = And(listed, Reach(child, length, 1));
        if (descend == kYes) {
            pauses.min += 1;
        }
        if (descend != kNo) {
            pauses.max += 1;
            bool exact = length >= 0 && IsAnsi(child->name) && IsPlain(child->name);
            Walk(child, exact ? length + static_cast<int>(child->name.size()) + 1 : -1, descend,
                 pauses);
        } else if (named != kNo) {
            pauses.max += 1; // near the limit: an engine may pause and try it
        }
        Tri removed =
            Removable(child) ? And(Max(descend, And(named, kMaybe)), AllGone(child)) : kNo;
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
Pauses RunStep(Model &model, const Step &step, Expectation &expect) {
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
    if (static_cast<int>(root.size()) > kLimit) {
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
        static_cast<int>(root.size()) + 3 <= kLimit) {
        Walk(top, static_cast<int>(root.size()), Not(top->gone), pauses);
    }
    // The parent walk: every level from the root up to the base, one pause each.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        pauses.min += walkCertain ? 1 : 0;
        pauses.max += 1;
        Node *node = model.Find(FromAnsi(it->substr(0, it->size() - 1)));
        if (node != nullptr && node->kind == kFolder && node->gone != kYes && Removable(node)) {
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

void Simulate(const World &world, const std::optional<std::string> &installBase, Model &model,
              std::map<std::string, std::unique_ptr<KeyNode>> &keys, Expectation &expect,
              Pauses &pauses) {
    const Title &title = TitleRow(world.row);
    const std::string accented = "Lu Var\xE9no\\";
    auto add = [&](Pauses step) {
        pauses.min += step.min;
        pauses.max += step.max;
    };
    std::string programFiles = UsableBase(installBase);
    // Twins: each step is followed by the same below its twin's base (the VirtualStore on NT 6.0
    // and later; the all-users folders on the NT family, as XP and 10 both are).
    std::string store = VirtualStoreBase(world, installBase);
    add(RunStep(model, {programFiles, accented + title.installFolder + "\\"}, expect));
    add(RunStep(model, {store, accented + title.installFolder + "\\"}, expect));
    if (title.alsoUnaccented) {
        add(RunStep(model, {programFiles, std::string("Lu Vareno\\") + title.installFolder + "\\"},
                    expect));
        add(RunStep(model, {store, std::string("Lu Vareno\\") + title.installFolder + "\\"},
                    expect));
    }
    if (title.menuGroup[0] != '\0') {
        add(RunStep(model, {UsableBase(world.programs), accented + title.menuGroup + "\\"},
                    expect));
        add(RunStep(model, {UsableBase(world.commonPrograms), accented + title.menuGroup + "\\"},
                    expect));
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
        if (static_cast<int>(shortcut.size()) <= kLimit && node != nullptr && node->kind == kFile &&
            Removable(node)) {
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

std::map<std::string, std::unique_ptr<KeyNode>> BuildKeys(const World &world) {
    std::map<std::string, std::unique_ptr<KeyNode>> keys;
    for (const LaidKey &laid : LayKeys(world)) {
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

bool StartsWithFolder(const std::string &path, const std::string &folder) {
    // folder ends with a backslash; path is a file or a folder without one.
    return path.compare(0, folder.size(), folder) == 0 || path + "\\" == folder;
}

} // namespace

std::string FoldAnsi(const std::string &text) {
    std::string folded = text;
    for (char &c : folded) {
        unsigned char byte = static_cast<unsigned char>(c);
        if ((byte >= 'A' && byte <= 'Z') || (byte >= 0xC0 && byte <= 0xDE && byte != 0xD7)) {
            c = static_cast<char>(byte + 0x20);
        }
    }
    return folded;
}

std::string NormalPath(const std::string &ansi, bool *device) {
    *device = false;
    std::string drive;
    std::string rest = ansi;
    if (rest.size() >= 2 && rest[1] == ':') {
        drive = rest.substr(0, 2);
        rest = rest.substr(2);
    }
    std::vector<std::string> parts;
    std::string part;
    bool folder = !rest.empty() && (rest.back() == '\\' || rest.back() == '/');
    for (char c : rest + "\\") {
        if (c != '\\' && c != '/') {
            part += c;
            continue;
        }
        if (part == "..") {
            if (!parts.empty()) {
                parts.pop_back();
            }
        } else if (part != "." && !part.empty()) {
            while (!part.empty() && (part.back() == '.' || part.back() == ' ')) {
                part.pop_back();
            }
            if (IsDevice(FromAnsi(part))) {
                *device = true;
            }
            if (!part.empty()) {
                parts.push_back(part);
            }
        }
        part.clear();
    }
    std::string out = drive;
    for (const std::string &piece : parts) {
        out += "\\" + piece;
    }
    if (folder || parts.empty()) {
        out += "\\";
    }
    return FoldAnsi(out);
}

Expectation Expect(const World &world, const Answers &answers) {
    platform = answers;
    Expectation expect;
    auto model = Build(world);
    auto keys = BuildKeys(world);
    Pauses pauses;
    Simulate(world, world.programFiles, *model, keys, expect, pauses);
    if (world.programFilesLater) {
        // The base changes after its first lookup: what may go is what would go under either
        // base; nothing outside both.
        auto other = Build(world);
        auto otherKeys = BuildKeys(world);
        Pauses otherPauses;
        Simulate(world, world.programFilesLater, *other, otherKeys, expect, otherPauses);
        for (auto &node : model->nodes) {
            Tri theirs = other->Find(node->path)->gone;
            bool both = node->gone == kYes && theirs == kYes;
            node->gone = both ? kYes : Max(node->gone, theirs) == kNo ? kNo : kMaybe;
        }
        expect.pausesKnown = false;
    }
    for (auto &node : model->nodes) {
        expect.entries[Fold(node->path)] = node->gone;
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

std::vector<std::string> Compare(const Expectation &expect, const Snapshot &before,
                                 const Snapshot &after, int count) {
    std::vector<std::string> broken;
    int disappeared = 0;
    // The other process swaps the folder its path reaches, through the links the world laid
    // out on the way (a Programs folder that is a link into Program Files, say).
    std::vector<Name> swapped = expect.swapped;
    for (const Name &folder : expect.swapped) {
        Name reached = folder;
        for (int hop = 0; hop < 8; ++hop) {
            bool followed = false;
            for (size_t cut = reached.find(u'\\', 3); !followed;
                 cut = reached.find(u'\\', cut + 1)) {
                Name prefix = cut == Name::npos ? reached : reached.substr(0, cut);
                auto link = before.entries.find(prefix);
                if (link != before.entries.end() && !link->second.target.empty()) {
                    reached = Fold(FromUtf8(link->second.target)) +
                              (cut == Name::npos ? Name() : reached.substr(cut));
                    followed = true;
                }
                if (cut == Name::npos) {
                    break;
                }
            }
            if (!followed) {
                break;
            }
        }
        swapped.push_back(reached);
    }
    auto moved = [&](const Name &folded) {
        for (const Name &folder : swapped) {
            if (folded == folder || folded.compare(0, folder.size() + 1, folder + u"\\") == 0) {
                return true;
            }
        }
        return false;
    };
    bool swaps = !expect.swapped.empty();
    for (const auto &item : before.entries) {
        auto found = expect.entries.find(item.first);
        Tri goes = found == expect.entries.end() ? kNo : found->second;
        if (moved(item.first) || (swaps && goes != kNo)) {
            goes = kMaybe;
        }
        if (moved(item.first)) {
            continue; // the other process's doing
        }
        auto kept = after.entries.find(item.first);
        std::string path = ToUtf8(item.second.path);
        if (kept == after.entries.end()) {
            ++disappeared;
            if (goes == kNo) {
                broken.push_back("removed what it must keep: " + path);
            }
            continue;
        }
        if (goes == kYes) {
            broken.push_back("left what it must remove: " + path);
        }
        // An entry on its way out once another process lets go keeps no promise of attributes.
        if (kept->second.attributes != item.second.attributes && !kept->second.pending) {
            broken.push_back("changed the attributes: " + path + " (" +
                             std::to_string(item.second.attributes) + " to " +
                             std::to_string(kept->second.attributes) + ")");
        }
        if (kept->second.target != item.second.target) {
            broken.push_back("changed a link target: " + path);
        }
    }
    for (const auto &item : after.entries) {
        if (before.entries.count(item.first) == 0 && !swaps) {
            broken.push_back("made a new entry: " + ToUtf8(item.second.path));
        }
    }
    // Keys: at or below a key swapped for a link, whatever goes or comes is the other
    // process's; above it, the link now there may keep a key that would have gone.
    auto keySwapped = [&](const std::string &folded) {
        for (const std::string &key : expect.swappedKeys) {
            if (folded == key || folded.compare(0, key.size() + 1, key + "\\") == 0 ||
                key.compare(0, folded.size() + 1, folded + "\\") == 0) {
                return true;
            }
        }
        return false;
    };
    for (const auto &key : before.keys) {
        auto found = expect.keys.find(key.first);
        Tri goes = found == expect.keys.end() ? kNo : found->second;
        if (keySwapped(key.first)) {
            goes = kMaybe;
        }
        bool kept = after.keys.count(key.first) != 0;
        if (!kept) {
            ++disappeared;
            if (goes == kNo) {
                broken.push_back("deleted a key it must keep: " + key.second);
            }
        } else if (goes == kYes) {
            broken.push_back("left a key it must delete: " + key.second);
        }
    }
    for (const auto &key : after.keys) {
        if (before.keys.count(key.first) == 0 && !keySwapped(key.first)) {
            broken.push_back("made a new key: " + key.second);
        }
    }
    if (count != disappeared && !swaps && expect.swappedKeys.empty()) {
        broken.push_back("count differs: counted " + std::to_string(count) + ", " +
                         std::to_string(disappeared) + " disappeared");
    }
    return broken;
}

std::vector<std::string> CheckCalls(const Expectation &expect,
                                    const std::vector<LoggedCall> &calls) {
    static const std::set<std::string> kChanging = {
        "DeleteFileA", "RemoveDirectoryA", "SetFileAttributesA", "CreateDirectoryA",
        "MoveFileA",   "MoveFileExA",      "CopyFileA"};
    static const std::set<std::string> kForbidden = {"RegSetValueExA", "RegCreateKeyExA",
                                                     "RegDeleteValueA", "CreateDirectoryA"};
    std::vector<std::string> broken;
    auto allowedKey = [&](const std::string &key, bool change) {
        for (const std::string &own : expect.ownKeys) {
            if (key == own || key.compare(0, own.size() + 1, own + "\\") == 0) {
                return true;
            }
        }
        if (change) {
            return false;
        }
        // Looked at on the way down, to tell whether a key of the path is a link.
        for (const std::string &own : expect.ownKeys) {
            if (own.compare(0, key.size() + 1, key + "\\") == 0) {
                return true;
            }
        }
        for (const char *base :
             {"hklm\\software\\microsoft\\windows\\currentversion",
              "hkcu\\software\\microsoft\\windows\\currentversion\\explorer\\shell folders",
              // Twins: the all-users folders' values.
              "hklm\\software\\microsoft\\windows\\currentversion\\explorer\\shell folders"}) {
            if (key == base) {
                return true;
            }
        }
        return false;
    };
    for (const LoggedCall &call : calls) {
        if (kForbidden.count(call.name) != 0) {
            broken.push_back("called " + call.name + " " + call.args);
            continue;
        }
        // Keys: a key deleted through its handle names the key that handle opened.
        if (call.name == "NtDeleteKey" && FoldAnsi(call.path) == expect.publisherKey) {
            continue;
        }
        if (call.name == "RegOpenKeyExA" || call.name == "RegDeleteKeyA" ||
            call.name == "RegDeleteKeyExA" || call.name == "NtDeleteKey") {
            if (!allowedKey(FoldAnsi(call.path), call.name != "RegOpenKeyExA")) {
                broken.push_back("handed a key outside the title's: " + call.name + " " +
                                 call.args);
            }
            continue;
        }
        bool fileCall = call.name.find("File") != std::string::npos ||
                        call.name.find("Directory") != std::string::npos;
        if (!fileCall) {
            continue;
        }
        // A move names two paths, and both must be the title's.
        for (std::string path : {call.path, call.second}) {
            if (path.empty()) {
                continue;
            }
            if (call.name.compare(0, 9, "FindFirst") == 0) {
                size_t cut = path.find_last_of("\\/");
                path = cut == std::string::npos ? path : path.substr(0, cut + 1);
            }
            bool device = false;
            std::string normal = NormalPath(path, &device);
            bool change = kChanging.count(call.name) != 0;
            bool allowed = !device && static_cast<int>(path.size()) <= kLimit;
            if (allowed) {
                allowed = false;
                for (const std::string &own : expect.ownFolders) {
                    allowed = allowed || StartsWithFolder(normal, own);
                }
                for (const std::string &own : expect.ownParents) {
                    allowed = allowed || normal == own || normal + "\\" == own;
                }
                for (const std::string &own : expect.ownFiles) {
                    allowed = allowed || normal == own;
                }
                for (const std::string &base : expect.bases) {
                    allowed = allowed || (!change && (normal == base || normal + "\\" == base));
                }
            }
            if (!allowed) {
                broken.push_back("handed a path outside the title's folders: " + call.name + " " +
                                 call.args);
            }
        }
    }
    return broken;
}

} // namespace worlds
