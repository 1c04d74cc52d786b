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
};
using Classes = uint32_t;
const Classes kAllClasses = (1u << 21) - 1;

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
    kSpotCount
};

enum EntryKind : int { kFile, kFolder, kLink };

struct Place {
    Spot spot = kOutsideSpot;
    int other = 0; // the title of kOtherTitleSpot and kOtherGroupSpot
    std::vector<Name> path;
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

struct World {
    int title = 0; // the title removed, as the catalogue numbers them from 0
    // The three registry values; nullopt: the value is missing.
    std::optional<std::string> programFiles, programs, desktop;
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
    // Twins: the system (NT 5.1 or, with windows10, 10.0) and the twins' base values.
    bool windows10 = false;
    std::optional<std::string> localAppData, commonPrograms, commonDesktop;
};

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
Name FromAnsi(const std::string &text);
std::string ToUtf8(const Name &name);
// Case folding for comparisons of paths: ASCII, Latin-1, Greek and full-width letters.
Name Fold(const Name &name);

// ---- Resolving ----
// A base value as the engine takes it: the value with a trailing backslash, or "" when it
// cannot serve (missing, empty, relative, too long).
std::string UsableBase(const std::optional<std::string> &value);
// The VirtualStore folder that mirrors the Program Files base, as the engine builds it, or ""
// (before NT 6.0, without Local AppData, for a network Program Files, or when it would not fit).
std::string VirtualStoreBase(const World &world, const std::optional<std::string> &programFiles);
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
};
std::vector<LaidKey> LayKeys(const World &world);

// The world, readable: bases, then every entry and key with its full path.
void Print(const World &world, std::ostream &out);

} // namespace worlds
