// Lays a world out in the simulation, runs the engine, snapshots before and after, and asks the
// oracle.
#include "sim_world.h"

#include "call_audit.h"
#include "snapshot.h"
#include "win32_paths.h"

#include "platform/sim/sim.h"
#include "purger/catalogue.h"
#include "purger/engine.h"
#include "tests/clean_machine.h"

namespace worlds {
namespace {

const char kCurrentVersionKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion";
const char kShellFoldersKey[] =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\explorer\\Shell Folders";

using SimPath = std::u16string;
SimPath ForSim(const Name &path) {
    return path;
}

// What another process does to the machine during one run, armed by RunWorld: the key swaps,
// each done once, and the rewrite of ProgramFilesDir right after its first lookup.
std::vector<KeySwap> pendingKeySwaps;
std::optional<std::string> pendingProgramFiles;
bool programFilesRead = false;

// Called before each of the engine's calls does its work: a rewrite armed by the call before
// lands between the two.
void BetweenCalls(void *, const sim::Call &call) {
    if (pendingProgramFiles && programFilesRead) {
        sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir",
                          *pendingProgramFiles);
        pendingProgramFiles.reset();
    }
    if (call.name == "RegQueryValueExA" && call.second == "ProgramFilesDir") {
        programFilesRead = true;
    }
    for (auto it = pendingKeySwaps.begin(); it != pendingKeySwaps.end(); ++it) {
        if (call.name == it->call && FoldAnsi(call.path) == FoldAnsi("HKCU\\" + it->key)) {
            sim::MakeRegLink(HKEY_CURRENT_USER, it->key, HKEY_CURRENT_USER, it->target);
            pendingKeySwaps.erase(it);
            return;
        }
    }
}

// desk: the desk user's loaded hive, whose keys are the world's too.
Snapshot Take(const std::string &desk) {
    Snapshot shot;
    // Windows deletes a pending entry once its holder lets go; Wine shows it as it was.
    bool windows = sim::CurrentPlatform() == sim::Platform::kWindows;
    for (const sim::EntryState &entry : sim::AllEntryStates()) {
        // As the platform reports them: a name that starts with a dot shows as hidden.
        DWORD attributes = entry.attributes;
        Name leaf = entry.path.substr(entry.path.rfind(u'\\') + 1);
        if (!leaf.empty() && leaf[0] == u'.') {
            attributes |= FILE_ATTRIBUTE_HIDDEN;
        }
        shot.entries[Fold(entry.path)] = {entry.path, attributes, ToUtf8(entry.linkTarget),
                                          windows && entry.pending};
    }
    for (HKEY hive : {HKEY_CURRENT_USER, HKEY_LOCAL_MACHINE}) {
        std::string prefix = hive == HKEY_CURRENT_USER ? "HKCU\\" : "HKLM\\";
        for (const std::string &key : sim::RegTree(hive)) {
            shot.keys[FoldAnsi(prefix + key)] = prefix + key;
        }
    }
    // Accounts: the desk user's hive, below HKEY_USERS (which holds the program's too).
    if (!desk.empty()) {
        std::string below = FoldAnsi(desk + "\\");
        for (const std::string &key : sim::RegTree(HKEY_USERS)) {
            if (FoldAnsi(key).compare(0, below.size(), below) == 0) {
                shot.keys[FoldAnsi("HKU\\" + key)] = "HKU\\" + key;
            }
        }
    }
    return shot;
}

// The short path the platform gives a folder: each component's short name where it has one.
std::optional<Name> ShortPathOf(const Name &folder) {
    if (!sim::Exists(folder)) {
        return std::nullopt;
    }
    Name out = folder.substr(0, 2);
    for (size_t start = 3; start <= folder.size();) {
        size_t end = folder.find(u'\\', start);
        Name path = end == Name::npos ? folder : folder.substr(0, end);
        Name part = path.substr(start);
        Name shortName = sim::ShortName(path);
        out += u"\\" + (shortName.empty() ? part : shortName);
        if (end == Name::npos) {
            break;
        }
        start = end + 1;
    }
    return out;
}

// An account's places: its profile in ProfileList, its per-user base values in its hive.
void SetUser(const User &user, HKEY hive, const std::string &keyPrefix) {
    std::string listed = std::string(sim::kProfileListKey) + "\\" + user.account;
    if (user.profileListed) {
        bool expand = user.profileExpandable && user.profile.compare(0, 2, u"C:") == 0;
        sim::SetRegStringW(HKEY_LOCAL_MACHINE, listed, "ProfileImagePath",
                           expand ? u"%SystemDrive%" + user.profile.substr(2) : user.profile,
                           expand ? REG_EXPAND_SZ : REG_SZ);
    } else if (user.account == kProgramAccount) {
        // The simulation lists the program's account from the start: no text there, then.
        sim::SetRegValue(HKEY_LOCAL_MACHINE, listed, "ProfileImagePath", REG_DWORD,
                         std::string("\x01\0\0\0", 4));
    }
    if (hive == nullptr) {
        return;
    }
    const struct {
        const char *name;
        const std::optional<Name> &value;
    } values[] = {{"Programs", user.programs},
                  {"Desktop", user.desktop},
                  {"Local AppData", user.localAppData}};
    for (const auto &value : values) {
        if (value.value) {
            sim::SetRegStringW(hive, keyPrefix + kShellFoldersKey, value.name, *value.value);
        }
    }
}

HKEY Hive(bool currentUser) {
    return currentUser ? HKEY_CURRENT_USER : HKEY_LOCAL_MACHINE;
}

// A laid key's hive and its path there: the desk user's lies below HKEY_USERS.
std::pair<HKEY, std::string> Where(const LaidKey &key) {
    if (key.desk) {
        return {HKEY_USERS, std::string(kDeskAccount) + "\\" + key.path};
    }
    return {Hive(key.currentUser), key.path};
}

// Resets the simulation, chooses the platform's answers and lays the entries and keys out.
void LayOut(const World &world, const std::vector<Laid> &laid, const std::vector<LaidKey> &laidKeys,
            const Answers &answers) {
    sim::Reset();
    if (answers.windows) {
        sim::SetPlatform(sim::Platform::kWindows);
        sim::SetShortNameCreation(u'C', answers.shortNames);
        sim::UsePosixDeletion(answers.posixDeletion);
    }
    LoadCatalogue();
    if (world.programFiles) {
        sim::SetRegString(HKEY_LOCAL_MACHINE, kCurrentVersionKey, "ProgramFilesDir",
                          *world.programFiles);
    }
    // The program runs as the simulation's user; accounts: the desk user's hive, its shell.
    SetUser(world.user, HKEY_CURRENT_USER, "");
    if (world.desk) {
        bool loaded = world.deskReach != kDeskHiveNotLoaded;
        if (loaded) {
            sim::LoadUserHive(world.desk->account);
        }
        SetUser(*world.desk, loaded ? HKEY_USERS : nullptr, world.desk->account + "\\");
        static const sim::ShellAccess kAccess[] = {
            sim::ShellAccess::kOpen, sim::ShellAccess::kOpen, sim::ShellAccess::kProcessRefused,
            sim::ShellAccess::kTokenRefused, sim::ShellAccess::kNoShell};
        sim::SetShell(world.desk->account, kAccess[world.deskReach]);
    }
    // Twins: Windows 10 (or the simulation's XP), and the twins' base values.
    if (world.windows10) {
        OSVERSIONINFOEXA record = {};
        record.dwOSVersionInfoSize = sizeof record;
        record.dwMajorVersion = 10;
        record.dwBuildNumber = 19045;
        record.dwPlatformId = VER_PLATFORM_WIN32_NT;
        record.wProductType = VER_NT_WORKSTATION;
        sim::SetVersion(record, true);
    }
    const struct {
        HKEY hive;
        const char *name;
        const std::optional<std::string> &value;
    } twinValues[] = {{HKEY_LOCAL_MACHINE, "Common Programs", world.commonPrograms},
                      {HKEY_LOCAL_MACHINE, "Common Desktop", world.commonDesktop}};
    for (const auto &twin : twinValues) {
        if (twin.value) {
            sim::SetRegString(twin.hive, kShellFoldersKey, twin.name, *twin.value);
        }
    }
    for (const Laid &entry : laid) {
        SimPath path = ForSim(entry.path);
        if (entry.kind == kFolder) {
            sim::MakeDir(path);
            if (entry.attributes != 0x10) {
                sim::SetAttributes(path, entry.attributes);
            }
        } else if (!entry.nameOf.empty()) {
            sim::MakeHardLink(path, ForSim(entry.nameOf)); // reparse points, names
        } else if (entry.kind == kFile) {
            sim::MakeFile(path, entry.attributes);
        } else {
            // A link to a file, as Wine shows a Unix one: the file itself (Windows: a link).
            if ((world.classes & kFileLinksAsFiles) != 0 && (entry.attributes & 0x10) == 0) {
                sim::MakeFileLinkSeenAsFile(path, ForSim(entry.target));
                continue;
            }
            sim::MakeLink(path, ForSim(entry.target));
        }
    }
    // Refusals and hidden attributes last: making entries below must not meet them.
    for (const Laid &entry : laid) {
        SimPath path = ForSim(entry.path);
        // Reparse points and names of one file.
        if (entry.reparseTag != 0) {
            sim::SetReparseTag(path, entry.reparseTag);
        }
        if (entry.refusesDeletion) {
            sim::RefuseDeletion(path);
        }
        if (entry.attributesUnreadable) {
            sim::MakeAttributesUnreadable(path);
        }
        if (entry.falseRemoval) {
            sim::ReportRemovalWithoutRemoving(path);
        }
    }
    for (const LaidKey &key : laidKeys) {
        if (!key.link) {
            sim::CreateRegKey(Where(key).first, Where(key).second);
        } else {
            sim::CreateRegKey(Hive(key.targetCurrentUser), key.target);
            sim::MakeRegLink(Hive(key.currentUser), key.path, Hive(key.targetCurrentUser),
                             key.target);
        }
    }
    for (const Swap &swap : world.swaps) {
        sim::ScheduleSwap(swap.call, swap.nth, PlacePath(world, swap.folder),
                          PlacePath(world, swap.target));
    }
}

} // namespace

std::vector<std::string> RunWorld(const World &world, const Answers &answers) {
    // Laid once, for the simulation and the model alike.
    std::vector<Laid> laid = Lay(world);
    std::vector<LaidKey> laidKeys = LayKeys(world);
    LayOut(world, laid, laidKeys, answers);
    Expectation expect = Expect(world, laid, laidKeys, answers, ShortPathOf);
    std::string desk =
        world.desk && world.deskReach != kDeskHiveNotLoaded ? world.desk->account : "";
    Snapshot before = Take(desk);
    std::vector<std::string> broken;
    if (std::string(sim::kUserAccount) != kProgramAccount) {
        broken.push_back("world not laid out: the program's account is not the world's");
    }
    // The world must be laid out as the model has it, or nothing below means anything.
    for (const auto &item : expect.entries) {
        if (before.entries.count(item.first) == 0) {
            broken.push_back("world not laid out: " + ToUtf8(item.first));
        }
    }
    sim::ClearCalls();
    pendingProgramFiles = world.programFilesLater;
    programFilesRead = false;
    pendingKeySwaps = world.keySwaps;
    sim::OnCall(BetweenCalls);
    WhatStayed stayed = {};
    int count = RemoveTitle(world.title, nullptr, &stayed);
    sim::OnCall(nullptr);
    pendingKeySwaps.clear();
    pendingProgramFiles.reset();
    std::vector<LoggedCall> calls;
    for (const sim::Call &call : sim::Calls()) {
        calls.push_back({call.name, call.args, call.path, call.second});
    }
    std::vector<DWORD> sleeps = sim::Sleeps();
    std::vector<std::string> unclean = WhatIsNotClean();
    Snapshot after = Take(desk);
    // What the box says stayed.
    bool said = stayed.reason != kNothingStayed;
    if (expect.stayed == kYes && !said) {
        broken.push_back("said nothing stayed: " + expect.stayedBecause);
    } else if (expect.stayed == kNo && said) {
        broken.push_back(std::string("said something stayed: ") + stayed.path);
    }
    for (const std::string &line : Compare(expect, before, after, count)) {
        broken.push_back(line);
    }
    for (const std::string &line : CheckCalls(expect, calls)) {
        broken.push_back(line);
    }
    for (const std::string &line : unclean) {
        broken.push_back(line);
    }
    int pauses = 0;
    for (DWORD pause : sleeps) {
        if (pause != 100) {
            broken.push_back("pause of another length: " + std::to_string(pause) + " ms");
        }
        ++pauses;
    }
    if (expect.pausesKnown && (pauses < expect.minPauses || pauses > expect.maxPauses)) {
        broken.push_back("pauses differ: " + std::to_string(pauses) + " taken, expected " +
                         std::to_string(expect.minPauses) +
                         (expect.maxPauses != expect.minPauses
                              ? " to " + std::to_string(expect.maxPauses)
                              : std::string()));
    }
    return broken;
}

} // namespace worlds
