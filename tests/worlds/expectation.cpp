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

// A base as the engine takes it. A per-user one must lie inside its user's profile, be named
// exactly in Windows-1252 (or through its short path), and have no link on the way down from
// the profile; one that fails is no base: its steps touch nothing, and the remover says so.
struct Base {
    std::string ansi; // the text its paths start with, with its backslash; "" for none
    Name path;        // the folder itself, its long path, with its backslash
    bool failed = false;
    Tri noted = kNo; // for a failed base: whether the remover must say it (kMaybe: may)
    // The levels from the profile down to the base (Windows-1252, with backslashes), which the
    // engine holds and looks at, and whether one of them is missing (nothing there).
    std::vector<std::string> levels;
    bool levelMissing = false;
};

// What the remover must say: the steps' own places, checked once the model has run.
struct Notes {
    Tri forced = kNo; // said whatever is left: a failed base, the desk user out of reach
    std::string why;
    std::vector<Name> roots; // folded, with backslashes: the title's folders of steps that ran
    std::vector<Name> files; // folded: the shortcuts
    std::vector<std::string> keys; // folded: the title's keys
    void Force(Tri noted, const std::string &because) {
        if (noted > forced) {
            forced = noted;
            why = because;
        }
    }
};

// ASCII letters folded only, as the engine compares a base with its profile.
std::string FoldAscii(const std::string &text) {
    std::string out = text;
    for (char &c : out) {
        c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c;
    }
    return out;
}

// Wine's short name of one component that is no legal 8.3 name: its first four characters (an
// invalid one as "_"), "~" and three of a hash, then up to three of its extension. Only the
// length matters here: no call is judged under Wine.
std::string WineShortName(const Name &name) {
    static const std::u16string kInvalid = u"*?<>|\"+=,;[] ~.";
    bool legal = !name.empty() && name.size() <= 12 && name[0] != u'.';
    size_t dot = Name::npos;
    for (size_t i = 0; legal && i < name.size(); ++i) {
        char16_t unit = name[i];
        if (unit == u'.') {
            legal = dot == Name::npos;
            dot = i;
        } else if (unit > 0x7F || unit < 0x20 || kInvalid.find(unit) != Name::npos) {
            legal = false;
        }
    }
    if (legal) {
        legal = dot == Name::npos ? name.size() <= 8
                                  : dot <= 8 && name.size() - dot > 1 && name.size() - dot < 5;
    }
    if (legal) {
        return ToAnsi(name);
    }
    size_t ext = Name::npos;
    for (size_t i = 1; i + 1 < name.size(); ++i) {
        ext = name[i] == u'.' ? i : ext;
    }
    std::string out;
    for (size_t i = 0; i < 4 && i < name.size() && i != ext; ++i) {
        char16_t unit = name[i];
        bool bad = unit > 0x7F || unit < 0x20 || kInvalid.find(unit) != Name::npos;
        out += bad ? '_' : static_cast<char>(unit >= u'a' && unit <= u'z' ? unit - 32 : unit);
    }
    while (out.size() < 5) {
        out += '~';
    }
    out += "AAA";
    if (ext != Name::npos) {
        out += '.';
        for (size_t i = ext + 1; i < name.size() && i < ext + 4; ++i) {
            out += name[i] < 0x80 ? static_cast<char>(name[i]) : '_';
        }
    }
    return out;
}

class Resolver {
  public:
    Resolver(const Model &model, const Answers &platform, const ShortPaths &shortPaths)
        : model_(model), platform_(platform), shortPaths_(shortPaths) {}

    // A folder's name as the engine uses it (no trailing backslash): exact in Windows-1252, or
    // else its short path when that is exact; nullopt otherwise, and *missing when the folder
    // is not there to ask.
    std::optional<std::string> Ansi(const Name &folder, bool *missing) const {
        *missing = false;
        if (IsAnsi(folder)) {
            return ToAnsi(folder);
        }
        std::optional<Name> shortPath;
        if (shortPaths_) {
            shortPath = shortPaths_(folder);
        } else if (model_.Find(folder) != nullptr) {
            shortPath = WineModel(folder);
        }
        if (!shortPath) {
            *missing = model_.Find(folder) == nullptr;
            return std::nullopt;
        }
        return IsAnsi(*shortPath) ? std::optional<std::string>(ToAnsi(*shortPath)) : std::nullopt;
    }

  private:
    std::optional<Name> WineModel(const Name &folder) const {
        if (platform_.windows && !platform_.shortNames) {
            return folder; // no short names: the long one, which is not exact
        }
        Name out = folder.substr(0, 2);
        size_t start = 3;
        while (start <= folder.size()) {
            size_t end = folder.find(u'\\', start);
            Name part = folder.substr(start, end == Name::npos ? Name::npos : end - start);
            out += u"\\" + FromAnsi(WineShortName(part));
            if (end == Name::npos) {
                break;
            }
            start = end + 1;
        }
        return out;
    }

    const Model &model_;
    const Answers &platform_;
    const ShortPaths &shortPaths_;
};

Name Unslashed(const Name &path) {
    return path.size() > 3 && path.back() == u'\\' ? path.substr(0, path.size() - 1) : path;
}

// A machine's base: its value as it is, held below only.
Base MachineBase(const std::optional<std::string> &value) {
    Base base;
    base.ansi = UsableBase(value);
    base.path = FromAnsi(base.ansi);
    return base;
}

// Checks the levels of a per-user base from `from` (a level already checked, or the profile)
// down to the base, in Windows-1252 and in the model: a link fails the base, a missing level
// leaves nothing there.
void CheckLevels(const Model &model, Base &base, const std::string &fromAnsi, const Name &from) {
    // The base's ANSI text and long path share their components' count below `from`.
    std::vector<std::string> ansiLevels = {fromAnsi};
    std::vector<Name> longLevels = {from};
    for (size_t i = fromAnsi.size() + 1; i <= base.ansi.size(); ++i) {
        if (base.ansi[i - 1] == '\\' && i - 1 > fromAnsi.size()) {
            ansiLevels.push_back(base.ansi.substr(0, i - 1));
        }
    }
    for (size_t i = from.size() + 1; i <= base.path.size(); ++i) {
        if (base.path[i - 1] == u'\\' && i - 1 > from.size()) {
            longLevels.push_back(base.path.substr(0, i - 1));
        }
    }
    for (size_t i = 0; i < ansiLevels.size(); ++i) {
        base.levels.push_back(ansiLevels[i] + "\\");
        const Node *node = i < longLevels.size() ? model.Find(longLevels[i]) : nullptr;
        if (node == nullptr) {
            base.levelMissing = true;
        } else if (node->kind == kLink && !base.levelMissing) {
            base.failed = true;
            base.noted = kYes;
        }
    }
}

// A per-user base of the user whose places the steps act in.
Base UserBase(const Resolver &resolve, const Model &model, const User &user,
              const std::optional<Name> &value) {
    Base base;
    base.path = UsableBase(value);
    if (base.path.empty()) {
        return base; // no base at all, as before: nothing said
    }
    auto fail = [&](Tri noted) {
        base.failed = true;
        base.noted = noted;
        return base;
    };
    if (!user.profileListed) {
        return fail(kYes);
    }
    bool profileMissing = false, baseMissing = false;
    std::optional<std::string> profile = resolve.Ansi(user.profile, &profileMissing);
    std::optional<std::string> ansi = resolve.Ansi(Unslashed(base.path), &baseMissing);
    if (ansi) {
        base.ansi = *ansi + "\\";
    }
    if (!profile || !ansi) {
        // A folder that is not there has no short path: whether that is said is the engine's.
        return fail(profileMissing || baseMissing ? kMaybe : kYes);
    }
    std::string inside = FoldAscii(*profile) + "\\";
    if (FoldAscii(base.ansi).compare(0, inside.size(), inside) != 0 ||
        Fold(base.path).compare(0, Fold(user.profile).size() + 1, Fold(user.profile) + u"\\") !=
            0) {
        return fail(kYes);
    }
    CheckLevels(model, base, *profile, user.profile);
    return base;
}

// The VirtualStore base of the user: Local AppData's, then its own levels down.
Base StoreBase(const Model &model, const Base &local, const std::string &programFiles) {
    Base base;
    if (programFiles.size() < 3 || programFiles[1] != ':' ||
        (local.ansi.empty() && !local.failed)) {
        return base;
    }
    base.ansi = local.ansi.empty() ? "" : local.ansi + "VirtualStore\\" + programFiles.substr(3);
    base.path = local.path + FromAnsi("VirtualStore\\" + programFiles.substr(3));
    if (base.ansi.size() > 259) {
        // A twin whose path cannot be built: said when the longest part that fits is there.
        base.failed = true;
        base.noted = kMaybe;
        base.levels = local.levels;
        return base;
    }
    if (local.failed) {
        base.failed = true;
        base.noted = local.noted;
        base.levels = local.levels;
        return base;
    }
    base.levels = local.levels;
    base.levelMissing = local.levelMissing;
    Base below = base;
    below.levels.clear();
    CheckLevels(model, below, local.ansi.substr(0, local.ansi.size() - 1), Unslashed(local.path));
    base.levels.insert(base.levels.end(), below.levels.begin() + 1, below.levels.end());
    base.levelMissing = base.levelMissing || below.levelMissing;
    if (below.failed || local.failed) {
        base.failed = true;
        base.noted = kYes;
    }
    return base;
}

struct Step {
    Base base;
    std::string below; // publisher, folder, backslash
};

// A folder step: tree walk, then parent walk. Returns the pauses it takes.
Pauses RunStep(Model &model, const Step &step, const Answers &platform, Expectation &expect,
               Notes &notes) {
    Pauses pauses;
    const Base &base = step.base;
    if (base.failed) {
        // Touched nothing: looked at, at most, down to the step's folder. A step whose folder's
        // path cannot be built is said only when the longest part of it that fits is there.
        bool fits = base.ansi.empty() ||
                    static_cast<int>(base.ansi.size() + step.below.size()) <= kPathLimit;
        notes.Force(fits ? base.noted : And(base.noted, kMaybe),
                    "a base that is no base: " + ToUtf8(base.path));
        for (const std::string &level : base.levels) {
            expect.bases.push_back(FoldAnsi(level));
        }
        if (!base.ansi.empty()) {
            // And the folders on the way to it, for the longest part of a path too long that
            // is there.
            std::string path = base.ansi + step.below;
            size_t from = base.levels.empty() ? 3 : base.levels.back().size();
            for (size_t i = from; i < path.size(); ++i) {
                if (path[i] == '\\') {
                    expect.bases.push_back(FoldAnsi(path.substr(0, i + 1)));
                }
            }
            expect.lookedAt.push_back(FoldAnsi(path));
        }
        return pauses;
    }
    if (base.ansi.empty()) {
        return pauses;
    }
    std::string root = base.ansi + step.below;
    Name longRoot = base.path + FromAnsi(step.below);
    expect.bases.push_back(FoldAnsi(base.ansi));
    for (const std::string &level : base.levels) {
        expect.bases.push_back(FoldAnsi(level));
    }
    std::vector<std::string> chain = Chain(base.ansi, step.below);
    std::vector<std::string> longBelow = Chain("", step.below);
    auto longOf = [&](size_t i) { return Unslashed(base.path + FromAnsi(longBelow[i])); };
    for (const std::string &folder : chain) {
        (folder == root ? expect.ownFolders : expect.ownParents).push_back(FoldAnsi(folder));
    }
    if (static_cast<int>(root.size()) > kPathLimit) {
        notes.roots.push_back(Fold(longRoot));
        return pauses;
    }
    // A link among its own folders below the base: the step is skipped. Under Wine one that
    // leads nowhere is invisible to the platform, as if nothing were there; one that leads
    // through itself is a loop, which the platform refuses to open. Its target is taken as an
    // earlier step left it: when that step may have removed it, the parent walk may or may not
    // run. Windows shows every link as itself, whatever its target.
    bool walkCertain = !base.levelMissing;
    for (size_t i = 0; i < chain.size(); ++i) {
        Name path = longOf(i);
        Node *node = model.Find(path);
        if (node != nullptr && node->kind == kLink) {
            Name below = Fold(path) + u"\\";
            bool loops = Fold(node->target).compare(0, below.size(), below) == 0;
            bool driveRoot =
                node->target.size() <= 3 && node->target.size() >= 2 && node->target[1] == u':';
            Node *target = model.Find(node->target);
            if (platform.windows || loops || driveRoot ||
                (target != nullptr && target->gone == kNo)) {
                notes.roots.push_back(Fold(longRoot));
                return pauses;
            }
            walkCertain = walkCertain && (target == nullptr || target->gone == kYes);
        }
    }
    notes.roots.push_back(Fold(longRoot));
    Node *top = model.Find(Unslashed(longRoot));
    if (top != nullptr && top->kind == kFolder && top->gone != kYes && !top->unreadable &&
        static_cast<int>(root.size()) + 3 <= kPathLimit) {
        Walk(top, static_cast<int>(root.size()), Not(top->gone), platform, pauses);
    }
    // The parent walk: every level from the root up to the base, one pause each.
    for (size_t i = chain.size(); i-- > 0;) {
        pauses.min += walkCertain ? 1 : 0;
        pauses.max += 1;
        Node *node = model.Find(longOf(i));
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

const char kCurrentVersion[] = "Software\\Microsoft\\Windows\\CurrentVersion";
const char kProfileList[] = "Software\\Microsoft\\Windows NT\\CurrentVersion\\ProfileList";

void Simulate(const World &world, const std::optional<std::string> &installBase,
              const Answers &platform, const ShortPaths &shortPaths, Model &model,
              std::map<std::string, std::unique_ptr<KeyNode>> &keys, Expectation &expect,
              Notes &notes, Pauses &pauses) {
    const Title &title = CatalogueTitle(world.title);
    const std::string accented = "Lu Var\xE9no\\";
    auto add = [&](Pauses step) {
        pauses.min += step.min;
        pauses.max += step.max;
    };
    // Accounts: the per-user steps act in the places of the user the program reaches, and say
    // when the desk user is out of reach.
    const User &user = ActedFor(world);
    if (DeskOutOfReach(world)) {
        notes.Force(kYes, "the desk user out of reach");
    }
    Resolver resolve(model, platform, shortPaths);
    Base programFiles = MachineBase(installBase);
    Base programs = UserBase(resolve, model, user, user.programs);
    Base local = UserBase(resolve, model, user, user.localAppData);
    Base desktop = UserBase(resolve, model, user, user.desktop);
    // Twins: each step is followed by the same below its twin's base (the VirtualStore on NT 6.0
    // and later; the all-users folders on the NT family, as XP and 10 both are).
    Base store;
    if (world.windows10) {
        store = StoreBase(model, local, programFiles.ansi);
    }
    std::vector<std::string> installs = {accented + title.installFolder + "\\"};
    if (title.alsoUnaccented) {
        installs.push_back(std::string("Lu Vareno\\") + title.installFolder + "\\");
    }
    for (const std::string &below : installs) {
        add(RunStep(model, {programFiles, below}, platform, expect, notes));
        add(RunStep(model, {store, below}, platform, expect, notes));
    }
    if (title.menuGroup[0] != '\0') {
        std::string below = accented + title.menuGroup + "\\";
        add(RunStep(model, {programs, below}, platform, expect, notes));
        add(RunStep(model, {MachineBase(world.commonPrograms), below}, platform, expect, notes));
    }
    for (const Base &base : {desktop, MachineBase(world.commonDesktop)}) {
        std::string name = std::string(title.shortcutName) + ".lnk";
        if (base.failed) {
            bool fits =
                base.ansi.empty() || static_cast<int>(base.ansi.size() + name.size()) <= kPathLimit;
            notes.Force(fits ? base.noted : And(base.noted, kMaybe),
                        "a base that is no base: " + ToUtf8(base.path));
            for (const std::string &level : base.levels) {
                expect.bases.push_back(FoldAnsi(level));
            }
            if (!base.ansi.empty()) {
                expect.lookedAt.push_back(FoldAnsi(base.ansi + name));
            }
            continue;
        }
        if (base.ansi.empty()) {
            continue;
        }
        std::string shortcut = base.ansi + name;
        Name longShortcut = base.path + FromAnsi(name);
        expect.bases.push_back(FoldAnsi(base.ansi));
        for (const std::string &level : base.levels) {
            expect.bases.push_back(FoldAnsi(level));
        }
        expect.ownFiles.push_back(FoldAnsi(shortcut));
        notes.files.push_back(Fold(longShortcut));
        Node *node = model.Find(longShortcut);
        if (static_cast<int>(shortcut.size()) <= kPathLimit && node != nullptr &&
            node->kind == kFile && Removable(node, platform)) {
            node->gone = kYes;
        }
    }
    // The user's hive: HKEY_CURRENT_USER, or the desk user's below HKEY_USERS.
    std::string hive = &user == &world.user ? "HKCU\\" : std::string("HKU\\") + user.account + "\\";
    expect.lookedAtKeys.push_back(FoldAnsi("HKLM\\" + std::string(kCurrentVersion)));
    expect.lookedAtKeys.push_back(FoldAnsi("HKLM\\" + std::string(kProfileList)));
    for (const std::string &prefix : {std::string("HKLM\\"), hive}) {
        for (const char *key : {"\\explorer\\Shell Folders", "\\explorer\\User Shell Folders"}) {
            expect.lookedAtKeys.push_back(FoldAnsi(prefix + kCurrentVersion + key));
        }
    }
    if (world.desk) {
        expect.lookedAtKeys.push_back(FoldAnsi(std::string("HKU\\") + world.desk->account));
    }
    if (title.registryKey[0] != '\0') {
        for (const std::string &key :
             {hive + "Software\\Lu Vareno\\" + title.registryKey,
              std::string("HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\") +
                  title.registryKey}) {
            expect.ownKeys.push_back(FoldAnsi(key));
            notes.keys.push_back(FoldAnsi(key));
            auto found = keys.find(FoldAnsi(key));
            if (found != keys.end()) {
                RemoveKeyTree(found->second.get());
            }
        }
        // Keys: the publisher's key goes once nothing is left in it (no world gives it values).
        expect.publisherKey = FoldAnsi(hive + "Software\\Lu Vareno");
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
        std::string path = FoldAnsi(KeyPath(laid));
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

bool AtOrBelow(const Name &folded, const Name &folder) {
    // folder ends with its backslash.
    return folded.compare(0, folder.size(), folder) == 0 || folded + u"\\" == folder;
}

// What the remover can see of an entry that stays: under Wine a link that leads nowhere (or
// through itself, or to a drive's root) is no entry to the platform.
bool Visible(const Model &model, const Node *node, const Answers &platform) {
    if (node->kind != kLink || platform.windows) {
        return true;
    }
    const Node *target = model.Find(node->target);
    Name below = node->folded + u"\\";
    bool driveRoot = node->target.size() <= 3;
    return target != nullptr && target->gone == kNo && !driveRoot &&
           Fold(node->target).compare(0, below.size(), below) != 0;
}

// Whether the remover must say that something stayed: it must when one of its steps' own
// entries or keys stays for certain, or when a step could not be done at all.
void JudgeNotes(const World &world, const Model &model,
                const std::map<std::string, std::unique_ptr<KeyNode>> &keys,
                const Answers &platform, const Notes &notes, Expectation &expect) {
    if (notes.forced == kYes) {
        expect.stayed = kYes;
        expect.stayedBecause = notes.why;
        return;
    }
    // Another process at work, or a held entry that Windows keeps pending: not known.
    bool pending = false;
    for (const auto &node : model.nodes) {
        pending = pending || (node->falseRemoval && platform.windows && !platform.posixDeletion);
    }
    if (!world.swaps.empty() || !world.keySwaps.empty() || world.programFilesLater || pending) {
        return;
    }
    for (const auto &node : model.nodes) {
        if (node->gone != kNo || !Visible(model, node.get(), platform)) {
            continue;
        }
        bool own = false;
        for (const Name &root : notes.roots) {
            own = own || AtOrBelow(node->folded, root);
        }
        for (const Name &file : notes.files) {
            own = own || node->folded == file;
        }
        if (own) {
            expect.stayed = kYes;
            expect.stayedBecause = "left for certain: " + ToUtf8(node->path);
            return;
        }
    }
    for (const auto &key : keys) {
        bool own = false;
        for (const std::string &root : notes.keys) {
            own =
                own || key.first == root || key.first.compare(0, root.size() + 1, root + "\\") == 0;
        }
        if (own && key.second->gone == kNo) {
            expect.stayed = kYes;
            expect.stayedBecause = "left for certain: " + key.first;
            return;
        }
    }
}

} // namespace

Expectation Expect(const World &world, const Answers &platform, const ShortPaths &shortPaths) {
    return Expect(world, Lay(world), LayKeys(world), platform, shortPaths);
}

Expectation Expect(const World &world, const std::vector<Laid> &laid,
                   const std::vector<LaidKey> &laidKeys, const Answers &platform,
                   const ShortPaths &shortPaths) {
    Expectation expect;
    auto model = Build(laid, platform);
    auto keys = BuildKeys(laidKeys);
    Pauses pauses;
    Notes notes;
    Simulate(world, world.programFiles, platform, shortPaths, *model, keys, expect, notes, pauses);
    if (world.programFilesLater) {
        // The base changes after its first lookup: what may go is what would go under either
        // base; nothing outside both.
        auto other = Build(laid, platform);
        auto otherKeys = BuildKeys(laidKeys);
        Pauses otherPauses;
        Notes otherNotes;
        Simulate(world, world.programFilesLater, platform, shortPaths, *other, otherKeys, expect,
                 otherNotes, otherPauses);
        for (auto &node : model->nodes) {
            Tri theirs = other->byPath.at(node->folded)->gone;
            bool both = node->gone == kYes && theirs == kYes;
            node->gone = both ? kYes : Max(node->gone, theirs) == kNo ? kNo : kMaybe;
        }
        expect.pausesKnown = false;
        // Said only what both would say.
        notes.forced = And(notes.forced, otherNotes.forced);
    }
    JudgeNotes(world, *model, keys, platform, notes, expect);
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
