// A generated machine around one installed title, as plain data: base folders, files, folders
// and links placed relative to named spots, and registry keys. Nothing here knows the engine.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace worlds {

// Names are UTF-16 (the real names of the entries); paths are built with "\" separators.
using Name = std::u16string;

// The kinds of trouble a world may hold. A run draws only from the classes it is given.
enum Class : uint32_t {
    kUnicodeNames = 1u << 0,      // code points outside Windows-1252
    kTrailingNames = 1u << 1,     // names ending in dots or spaces
    kDeviceNames = 1u << 2,       // CON, NUL, COM1, lpt1.txt...
    kLongPaths = 1u << 3,         // names and depths right up to the path limit
    kAttributes = 1u << 4,        // read-only, hidden and system files and folders
    kRefusals = 1u << 5,          // entries that refuse deletion
    kUnreadable = 1u << 6,        // entries whose attributes cannot be read
    kLinks = 1u << 7,             // folder links inside the trees
    kOwnFolderLinks = 1u << 8,    // a link in place of the title's own or the publisher's folder
    kOddBases = 1u << 9,          // missing, empty, relative, "C:", a root, 259 or 260 characters
    kBaseChange = 1u << 10,       // ProgramFilesDir rewritten after its first lookup
    kSubkeys = 1u << 11,          // title keys with subkeys
    kRegistryLinks = 1u << 12,    // a title key or one of its subkeys is a registry link
    kFalseRemovals = 1u << 13,    // removals reported done that leave the entry
    kSwaps = 1u << 14,            // a folder swapped for a link while the engine works
    kFileLinks = 1u << 15,        // links to files, in the trees and in place of own folders
    kFileLinksAsFiles = 1u << 16, // links to files shown as the files themselves, as under Wine
    // Reparse points and names of one file.
    kPlaceholders = 1u << 17, // reparse points that are no links: placeholders, deduplicated
    kHardLinks = 1u << 18,    // files of the title with another name outside
    // Twins: VirtualStore copies (NT 6.0 and later) and the all-users group and shortcut.
    kTwins = 1u << 19,
    // Keys: a key of the title's way swapped for a link between its check and its deletion.
    kKeySwaps = 1u << 20,
    // Accounts: the desktop's shell runs as another account than the program (its hive loaded
    // or not, its process or token refused, or no shell at all), with the title in both places.
    kAccounts = 1u << 21,
    // A folder level between a profile and a per-user base, or between Local AppData and the
    // VirtualStore base, is a link to a folder elsewhere that holds a copy of what lies below.
    kBaseLinks = 1u << 22,
    // A profile folder named outside the code page, and a decoy folder at its best-fit rendering
    // holding copies of what the profile holds.
    kProfileNames = 1u << 23,
};
using Classes = uint32_t;
const Classes kAllClasses = (1u << 24) - 1;

// The system whose answers a world meets, where Wine and Windows differ, and Windows' choices
// of volume: whether it makes short names, whether removals are POSIX-style.
struct Answers {
    bool windows = false;
    bool shortNames = true;
    bool posixDeletion = false;
};
std::string AnswersName(const Answers &answers);

// "all", or a comma-separated list of class names ("links,subkeys"), or "handled" (the classes
// today's engine is known to handle under the platform's answers). Unknown words are reported
// through ok.
Classes ParseClasses(const std::string &text, bool *ok, bool windows = false);
std::string ClassNames(Classes classes);

// Where an entry's path starts. The title's spots follow the world's title.
enum Spot : int {
    kInstallSpot,        // <ProgramFilesDir>Lu Var\xE9no\<installFolder>
    kUnaccentedSpot,     // <ProgramFilesDir>Lu Vareno\<installFolder>
    kGroupSpot,          // <Programs>Lu Var\xE9no\<menuGroup>
    kPublisherSpot,      // <ProgramFilesDir>Lu Var\xE9no
    kPlainPublisherSpot, // <ProgramFilesDir>Lu Vareno
    kMenuPublisherSpot,  // <Programs>Lu Var\xE9no
    kOtherTitleSpot,     // another title's install folder (the title is the place's `other`)
    kOtherGroupSpot,     // another title's group
    kProgramFilesSpot,   // <ProgramFilesDir>: other vendors
    kProgramsSpot,       // <Programs>
    kDesktopSpot,        // <Desktop>
    kOutsideSpot,        // C:\Data
    kRootSpot,           // C:\ .
    // Twins: the same below <VirtualStore> (<Local AppData>VirtualStore\ and the Program Files
    // path without its drive), <Common Programs> and <Common Desktop>.
    kStoreInstallSpot,    // <VirtualStore>Lu Var\xE9no\<installFolder>
    kStoreUnaccentedSpot, // <VirtualStore>Lu Vareno\<installFolder>
    kStorePublisherSpot,  // <VirtualStore>Lu Var\xE9no
    kStoreSpot,           // <VirtualStore>: other vendors' saved files
    kLocalAppDataSpot,    // <Local AppData>
    kCommonGroupSpot,     // <Common Programs>Lu Var\xE9no\<menuGroup>
    kCommonProgramsSpot,  // <Common Programs>
    kCommonDesktopSpot,   // <Common Desktop>
    kProfileSpot,         // the user's profile folder
    kSpotCount
};

enum EntryKind : int { kFile, kFolder, kLink };

struct Place {
    Spot spot = kOutsideSpot;
    int other = 0; // the title of kOtherTitleSpot and kOtherGroupSpot
    std::vector<Name> path;
    // Accounts: a per-user spot (Programs, Desktop, Local AppData, the VirtualStore, the profile)
    // of the desk user's account rather than of the program's.
    bool desk = false;
};

struct Entry {
    Place place;
    EntryKind kind = kFile;
    uint32_t attributes = 0; // read-only 0x1, hidden 0x2, system 0x4 beside the usual ones
    bool refusesDeletion = false;
    bool attributesUnreadable = false;
    bool falseRemoval = false;
    Place target; // a link's
    // When non-zero, the last name is lengthened with "x" until the whole path (drive letter
    // included, folder backslash not) has this many characters.
    int padTo = 0;
    // When non-zero, the last name climbs back to the drive's root with this look-alike of a
    // separator and then names escapeTail there: as many "..", each followed by the separator,
    // as the entry's folder lies below the root.
    char16_t escapeSeparator = 0;
    Name escapeTail;
    // Reparse points and names of one file: a file's or folder's reparse tag that makes no link
    // (0: none); for a file, the place of the file it is another name of (it is laid only when
    // that one is a file, and shares its attributes).
    uint32_t reparseTag = 0;
    std::optional<Place> nameOf;
};

struct RegistryKey {
    bool currentUser = true; // else HKEY_LOCAL_MACHINE
    std::string path;        // below the hive, Windows-1252
    bool link = false;
    bool targetCurrentUser = true;
    std::string target;
    bool desk = false; // Accounts: below the desk user's hive, HKEY_USERS\<its account>
};

// A folder that another process swaps for a link just before the nth call of a function.
struct Swap {
    std::string call;
    int nth = 1;
    Place folder;
    Place target;
};

// Keys: just before the remover's call of the given name on the user's key, another process
// deletes that key and puts a link to its own target key in its place.
struct KeySwap {
    std::string call;
    std::string key; // below HKEY_CURRENT_USER
    std::string target;
};

// An account and its places: its profile folder as ProfileList names it, and the per-user base
// values of its hive's Shell Folders key (UTF-16, as Windows keeps every text; nullopt: the
// value is missing).
struct User {
    std::string account;            // its identifier as text, "S-1-5-21-..."
    Name profile;                   // the profile folder, full, without a trailing backslash
    bool profileListed = true;      // ProfileList holds the account's ProfileImagePath
    bool profileExpandable = false; // stored as REG_EXPAND_SZ with %SystemDrive%
    std::optional<Name> programs, desktop, localAppData;
};
const char kProgramAccount[] = "S-1-5-21-0-0-0-1000"; // the program's own (Wine's user)
const char kDeskAccount[] = "S-1-5-21-0-0-0-1001";    // Accounts: the person at the desk

// Accounts: how far the program can see and reach the desktop shell's account.
enum DeskReach : int {
    kDeskOpen,           // the shell's process and token open, the desk user's hive loaded
    kDeskHiveNotLoaded,  // the shell tells the account, but its hive is not under HKEY_USERS
    kDeskProcessRefused, // OpenProcess on the shell refused
    kDeskTokenRefused,   // OpenProcessToken on the shell's process refused
    kDeskNoShell,        // no shell window at all
};

// Links above a base: the folder level at `level` is a link to `target`, which holds a copy of
// everything the world lays below the level.
struct BaseLink {
    Name level, target; // full paths, without trailing backslashes
};

struct World {
    int title = 0; // the title removed, as the catalogue numbers them from 0
    // Program Files' registry value; nullopt: the value is missing.
    std::optional<std::string> programFiles;
    // The program's own account: its profile and per-user bases.
    User user;
    // When set, ProgramFilesDir takes this text right after it was first read.
    std::optional<std::string> programFilesLater;
    // Which of the title's own folders is a link, if any: the spot (kInstallSpot,
    // kUnaccentedSpot, kGroupSpot, kPublisherSpot, kPlainPublisherSpot, kMenuPublisherSpot) and
    // its target.
    std::optional<Spot> linkedOwnFolder;
    Place linkedOwnTarget;
    std::vector<Entry> entries;
    std::vector<RegistryKey> keys;
    std::vector<Swap> swaps;
    std::vector<KeySwap> keySwaps; // Keys
    Classes classes = 0;
    // Twins: the system (NT 5.1 or, with windows10, 10.0) and the all-users base values (Local
    // AppData is the user's).
    bool windows10 = false;
    std::optional<std::string> commonPrograms, commonDesktop;
    // Accounts: the desk user, when the desktop's shell runs as another account, and how far
    // the program reaches it.
    std::optional<User> desk;
    DeskReach deskReach = kDeskOpen;
    std::vector<BaseLink> baseLinks; // links above a base
};

// Accounts: the user whose places the per-user steps act in (the desk user when the program can
// reach that account, else the program's own), and whether the desk user is there but out of
// reach (which the remover must say).
const User &ActedFor(const World &world);
bool DeskOutOfReach(const World &world);

// ---- The catalogue, as the titles' installers laid it out ----
struct Title {
    const char *installFolder;
    const char *menuGroup;
    const char *shortcutName;
    const char *registryKey;
    bool alsoUnaccented;
};
const int kTitleCount = 11;
const Title &CatalogueTitle(int title);

// ---- Text ----
// Windows-1252 <-> UTF-16; IsAnsi: every unit has a Windows-1252 byte.
bool IsAnsi(const Name &name);
std::string ToAnsi(const Name &name); // "?" for what has no byte
// Profile names: the code page's best-fit rendering of the letters the worlds draw outside it
// (L for U+0141...), the rest as ToAnsi.
Name BestFit(const Name &name);
Name FromAnsi(const std::string &text);
std::string ToUtf8(const Name &name);
// Case folding for comparisons of paths: ASCII, Latin-1, Latin Extended-A, Greek, Cyrillic and
// full-width letters.
Name Fold(const Name &name);

// ---- Resolving ----
// A base value as the engine takes it: the value with a trailing backslash, or "" when it
// cannot serve (missing, empty, relative, too long).
std::string UsableBase(const std::optional<std::string> &value);
Name UsableBase(const std::optional<Name> &value);
// The VirtualStore folder of a user that mirrors the Program Files base, or "" (before NT 6.0,
// without Local AppData, for a network Program Files, or when it would not fit): its long path.
Name VirtualStoreBase(const World &world, const User &user,
                      const std::optional<std::string> &programFiles);
// The user of a place: the desk user's for a desk place of a world that has one.
const User &UserOf(const World &world, const Place &place);
// Where the system puts a user's profile and per-user folders (XP's or Windows 10's), without
// trailing backslashes.
enum UserFolder { kProgramsFolder, kDesktopFolder, kLocalAppDataFolder };
Name UsualProfile(bool windows10, const Name &name);
Name UsualUserFolder(bool windows10, const Name &profile, UserFolder folder);
// The folder a spot stands for, ending in "\"; for bases that cannot serve, the usual place.
Name SpotPath(const World &world, const Place &place);
// The place's full path (no trailing backslash), and an entry's with its padding.
Name PlacePath(const World &world, const Place &place);
Name EntryPath(const World &world, const Entry &entry);

// The entries that can be materialised: no two with the same path (folded), none below a
// file or a link, links last; the linked own folder first.
struct Laid {
    Name path;
    EntryKind kind;
    uint32_t attributes; // as the machine will report them
    bool refusesDeletion, attributesUnreadable, falseRemoval;
    Name target; // a link's
    // Reparse points and names of one file: the tag, and the path of the file's other name.
    uint32_t reparseTag = 0;
    Name nameOf;
};
std::vector<Laid> Lay(const World &world);

struct LaidKey {
    bool currentUser;
    std::string path;
    bool link;
    bool targetCurrentUser;
    std::string target;
    bool desk = false; // Accounts
};
// A laid key's full name as the oracle and the snapshot name it: "HKCU\\", "HKLM\\" or, for
// the desk user's hive, "HKU\\<account>\\", then its path.
std::string KeyPath(const LaidKey &key);
std::vector<LaidKey> LayKeys(const World &world);

// The world, readable: bases, then every entry and key with its full path.
void Print(const World &world, std::ostream &out);

} // namespace worlds
