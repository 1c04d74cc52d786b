// Worlds as plain data: the titles' own layout, text conversions, and how a world's places
// become full paths.
#include "world.h"

#include <cstdio>
#include <map>
#include <sstream>
#include <unordered_map>

namespace worlds {
namespace {

// clang-format off
// Written from the titles' description, not taken from the program.
const Title kTitles[kTitleCount] = {
    {"Orbe D\xE9" "butant", "Orbe D\xE9" "butant", "Lu Var\xE9no Orbe\xAE D\xE9" "butant",
     "LuVareno1", false},
    {"Telechargement\\orbe1", "",
     "D\xE9monstration de Lu Var\xE9no Vitrail\xAE Orbe\xAE D\xE9" "butant", "", true},
    {"Le Courrier et la Toile", "Le Courrier et la Toile", "Lu Var\xE9no Le Courrier et la Toile",
     "LuVareno2", false},
    {"Telechargement\\Courrier", "", "D\xE9monstration de Lu Var\xE9no Le Courrier et la toile",
     "", true},
    {"Orbe Interm\xE9" "diaire", "Orbe Interm\xE9" "diaire",
     "Lu Var\xE9no Orbe\xAE Interm\xE9" "diaire", "LuVareno3", false},
    {"Telechargement\\orbe2", "",
     "D\xE9monstration de Lu Var\xE9no Vitrail\xAE Orbe\xAE Interm\xE9" "diaire", "", true},
    {"Retouche", "Retouche", "Lu Var\xE9no le dessin et la retouche de photos", "LuVareno4",
     false},
    {"Telechargement\\Retouche", "",
     "D\xE9monstration de Lu Var\xE9no la Retouche et le dessin de photos", "", true},
    {"Vitrail Tableur", "Vitrail Tableur", "Vitrail\xAE Tableur", "LuVareno5", false},
    {"Essai", "Essai", "Lu Var\xE9no -  Version d'essai", "LuVarenoDemo2", false},
    {"Nomade", "Nomade", "Lu Var\xE9no -  Version Portable", "LuVarenoNomade", false},
};
// clang-format on

const char kAccented[] = "Lu Var\xE9no";
const char kUnaccented[] = "Lu Vareno";

// Windows-1252 bytes 0x80-0x9F; the five unassigned ones stand for themselves.
const char16_t kHigh[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                            0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

int AnsiByte(char16_t unit) {
    if (unit < 0x80 || (unit >= 0xA0 && unit <= 0xFF)) {
        return unit;
    }
    for (int i = 0; i < 32; ++i) {
        if (kHigh[i] == unit) {
            return 0x80 + i;
        }
    }
    return -1;
}

const struct {
    Class value;
    const char *name;
} kClassNames[] = {
    {kUnicodeNames, "unicode"},
    {kTrailingNames, "trailing"},
    {kDeviceNames, "devices"},
    {kLongPaths, "long"},
    {kAttributes, "attributes"},
    {kRefusals, "refusals"},
    {kUnreadable, "unreadable"},
    {kLinks, "links"},
    {kOwnFolderLinks, "ownlinks"},
    {kOddBases, "bases"},
    {kBaseChange, "basechange"},
    {kSubkeys, "subkeys"},
    {kRegistryLinks, "reglinks"},
    {kFalseRemovals, "falseremovals"},
    {kSwaps, "swaps"},
    {kFileLinks, "filelinks"},
    {kFileLinksAsFiles, "filelinksasfiles"},
    {kPlaceholders, "placeholders"},
    {kHardLinks, "hardlinks"},
    {kTwins, "twins"},
    {kKeySwaps, "keyswaps"}, // Keys
    {kAccounts, "accounts"},
    {kBaseLinks, "baselinks"},
    {kProfileNames, "profilenames"},
};

Name Join(const Name &folder, const std::vector<Name> &parts) {
    Name path = folder;
    for (const Name &part : parts) {
        if (!path.empty() && path.back() != u'\\') {
            path += u'\\';
        }
        path += part;
    }
    while (path.size() > 2 && path.back() == u'\\') {
        path.pop_back();
    }
    return path;
}

Name Parent(const Name &path) {
    size_t cut = path.rfind(u'\\');
    return cut == Name::npos ? Name() : path.substr(0, cut);
}

// Where a spot's base usually is, for a base that cannot serve: the user's usual folders.
Name DefaultBase(const World &world, const Place &place) {
    const User &user = UserOf(world, place);
    switch (place.spot) {
    case kGroupSpot:
    case kMenuPublisherSpot:
    case kOtherGroupSpot:
    case kProgramsSpot:
        return UsualUserFolder(world.windows10, user.profile, kProgramsFolder) + u"\\";
    case kDesktopSpot:
        return UsualUserFolder(world.windows10, user.profile, kDesktopFolder) + u"\\";
    // Twins: where a machine usually has them.
    case kStoreInstallSpot:
    case kStoreUnaccentedSpot:
    case kStorePublisherSpot:
    case kStoreSpot:
        return UsualUserFolder(world.windows10, user.profile, kLocalAppDataFolder) +
               u"\\VirtualStore\\Program Files\\";
    case kLocalAppDataSpot:
        return UsualUserFolder(world.windows10, user.profile, kLocalAppDataFolder) + u"\\";
    case kCommonGroupSpot:
    case kCommonProgramsSpot:
        return u"C:\\ProgramData\\Start Menu\\Programs\\";
    case kCommonDesktopSpot:
        return u"C:\\Users\\Public\\Desktop\\";
    default:
        return u"C:\\Program Files\\";
    }
}

std::string Escaped(const Name &name) {
    std::string out;
    for (char16_t unit : name) {
        if (unit >= 0x20 && unit < 0x7F) {
            out += static_cast<char>(unit);
        } else {
            char code[16];
            std::snprintf(code, sizeof code, "\\u{%X}", static_cast<unsigned>(unit));
            out += code;
        }
    }
    return out;
}

std::string EscapedAnsi(const std::string &text) {
    return Escaped(FromAnsi(text));
}

std::vector<Entry> Background(const World &world) {
    auto file = [](Spot spot, std::vector<Name> path) {
        Entry entry;
        entry.place.spot = spot;
        entry.place.path = std::move(path);
        return entry;
    };
    std::vector<Entry> entries = {file(kOutsideSpot, {u"precieux.txt"}),
                                  file(kOutsideSpot, {u"Precieux", u"garder.txt"}),
                                  file(kRootSpot, {u"precieux.txt"}),
                                  file(kProgramFilesSpot, {u"Autre Editeur", u"app.exe"}),
                                  file(kProgramsSpot, {u"Accessoires", u"Bloc-notes.lnk"}),
                                  file(kDesktopSpot, {u"Autre.lnk"})};
    // Twins: other programs' entries beside the title's twins.
    if ((world.classes & kTwins) != 0) {
        entries.push_back(file(kStoreSpot, {u"Autre Editeur", u"app.ini"}));
        entries.push_back(file(kLocalAppDataSpot, {u"Autre", u"garder.txt"}));
        entries.push_back(file(kCommonProgramsSpot, {u"Accessoires", u"Calculatrice.lnk"}));
        entries.push_back(file(kCommonDesktopSpot, {u"Autre.lnk"}));
    }
    // The user's own work in the profile; accounts: the same in the desk user's places.
    entries.push_back(file(kProfileSpot, {u"Documents", u"devoir.txt"}));
    if (world.desk) {
        size_t count = entries.size();
        for (size_t i = 0; i < count; ++i) {
            Spot spot = entries[i].place.spot;
            if (spot == kProgramsSpot || spot == kDesktopSpot || spot == kStoreSpot ||
                spot == kLocalAppDataSpot || spot == kProfileSpot) {
                Entry copy = entries[i];
                copy.place.desk = true;
                entries.push_back(copy);
            }
        }
    }
    return entries;
}

} // namespace

std::string AnswersName(const Answers &answers) {
    if (!answers.windows) {
        return "Wine";
    }
    std::string name = "Windows";
    name += answers.shortNames ? "" : ", no short names";
    name += answers.posixDeletion ? ", POSIX-style deletion" : "";
    return name;
}

Classes ParseClasses(const std::string &text, bool *ok, bool windows) {
    *ok = true;
    if (text == "all") {
        return kAllClasses;
    }
    if (text.empty() || text == "handled") {
        // What the engine promises to pass: everything, but under Wine not links to files that
        // show as the files themselves (as Wine shows Unix links), through which the target can
        // be deleted, since no call the remover may make tells them apart. Windows shows them
        // as the links they are.
        return windows ? kAllClasses : kAllClasses & ~kFileLinksAsFiles;
    }
    Classes classes = 0;
    std::stringstream words(text);
    std::string word;
    while (std::getline(words, word, ',')) {
        bool known = false;
        for (const auto &entry : kClassNames) {
            if (word == entry.name) {
                classes |= entry.value;
                known = true;
            }
        }
        if (!known && !word.empty()) {
            *ok = false;
        }
    }
    return classes;
}

std::string ClassNames(Classes classes) {
    std::string names;
    for (const auto &entry : kClassNames) {
        if ((classes & entry.value) != 0) {
            names += (names.empty() ? "" : ",") + std::string(entry.name);
        }
    }
    return names.empty() ? "none" : names;
}

const Title &CatalogueTitle(int title) {
    return kTitles[title];
}

bool IsAnsi(const Name &name) {
    for (char16_t unit : name) {
        if (AnsiByte(unit) < 0) {
            return false;
        }
    }
    return true;
}

std::string ToAnsi(const Name &name) {
    std::string out;
    for (char16_t unit : name) {
        int byte = AnsiByte(unit);
        out += byte < 0 ? '?' : static_cast<char>(byte);
    }
    return out;
}

Name FromAnsi(const std::string &text) {
    Name out;
    for (char c : text) {
        unsigned char byte = static_cast<unsigned char>(c);
        out += (byte >= 0x80 && byte < 0xA0) ? kHigh[byte - 0x80] : static_cast<char16_t>(byte);
    }
    return out;
}

Name BestFit(const Name &name) {
    static const struct {
        char16_t from, to;
    } kLookAlikes[] = {{0x0141, u'L'}, {0x0142, u'l'}, {0x0143, u'N'}, {0x0144, u'n'},
                       {0x0179, u'Z'}, {0x017A, u'z'}, {0x017B, u'Z'}, {0x017C, u'z'}};
    Name out;
    for (char16_t unit : name) {
        char16_t rendered = AnsiByte(unit) >= 0 ? unit : u'?';
        for (const auto &pair : kLookAlikes) {
            rendered = pair.from == unit ? pair.to : rendered;
        }
        out += rendered;
    }
    return out;
}

std::string ToUtf8(const Name &name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        uint32_t code = name[i];
        if (code >= 0xD800 && code < 0xDC00 && i + 1 < name.size()) {
            code = 0x10000 + ((code - 0xD800) << 10) + (name[++i] - 0xDC00);
        }
        if (code < 0x80) {
            out += static_cast<char>(code);
        } else if (code < 0x800) {
            out += static_cast<char>(0xC0 | (code >> 6));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += static_cast<char>(0xE0 | (code >> 12));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (code >> 18));
            out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (code & 0x3F));
        }
    }
    return out;
}

Name Fold(const Name &name) {
    Name out = name;
    for (char16_t &unit : out) {
        if ((unit >= u'A' && unit <= u'Z') || (unit >= 0xC0 && unit <= 0xDE && unit != 0xD7) ||
            (unit >= 0x391 && unit <= 0x3AB && unit != 0x3A2)) {
            unit = static_cast<char16_t>(unit + 0x20);
        } else if (unit >= 0xFF21 && unit <= 0xFF3A) { // full-width capitals
            unit = static_cast<char16_t>(unit + 0x20);
        } else if (unit >= 0x410 && unit <= 0x42F) { // Cyrillic capitals
            unit = static_cast<char16_t>(unit + 0x20);
        } else if (unit >= 0x100 && unit <= 0x17E && unit != 0x130 && unit != 0x131 &&
                   unit != 0x138 && unit != 0x149) {
            // Latin Extended-A pairs its capitals and small letters side by side, the runs
            // around 0x138 and 0x149 shifted by one.
            bool oddCapitals = (unit >= 0x139 && unit <= 0x148) || (unit >= 0x179 && unit <= 0x17E);
            bool capital = oddCapitals ? unit % 2 == 1 : unit % 2 == 0;
            unit = capital ? static_cast<char16_t>(unit + 1) : unit;
        } else if (unit == 0x178) {
            unit = 0xFF;
        }
    }
    return out;
}

std::string UsableBase(const std::optional<std::string> &value) {
    if (!value) {
        return "";
    }
    std::string text = *value;
    // The value is read into 260 bytes, terminator included.
    if (text.empty() || text.size() > 259) {
        return "";
    }
    if (text.back() != '\\') {
        if (text.size() + 1 > 259) {
            return "";
        }
        text += '\\';
    }
    bool letter = (text[0] >= 'a' && text[0] <= 'z') || (text[0] >= 'A' && text[0] <= 'Z');
    bool drive = text.size() >= 3 && letter && text[1] == ':' && text[2] == '\\';
    bool network = text.size() >= 3 && text[0] == '\\' && text[1] == '\\' && text[2] != '\\';
    return drive || network ? text : "";
}

Name UsableBase(const std::optional<Name> &value) {
    if (!value) {
        return Name();
    }
    // Only the ASCII separators, drive letters and colons matter: the same test in UTF-16.
    std::string shape;
    for (char16_t unit : *value) {
        shape += unit < 0x80 ? static_cast<char>(unit) : 'x';
    }
    std::string usable = UsableBase(std::optional<std::string>(shape));
    if (usable.empty()) {
        return Name();
    }
    return usable.size() > value->size() ? *value + u"\\" : *value;
}

const User &UserOf(const World &world, const Place &place) {
    return place.desk && world.desk ? *world.desk : world.user;
}

const User &ActedFor(const World &world) {
    return world.desk && world.deskReach == kDeskOpen ? *world.desk : world.user;
}

bool DeskOutOfReach(const World &world) {
    return world.desk && world.deskReach != kDeskOpen && world.deskReach != kDeskNoShell;
}

Name UsualProfile(bool windows10, const Name &name) {
    return (windows10 ? u"C:\\Users\\" : u"C:\\Documents and Settings\\") + name;
}

Name UsualUserFolder(bool windows10, const Name &profile, UserFolder folder) {
    switch (folder) {
    case kProgramsFolder:
        return profile + (windows10
                              ? u"\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs"
                              : u"\\Start Menu\\Programs");
    case kDesktopFolder:
        return profile + u"\\Desktop";
    default:
        return profile + (windows10 ? u"\\AppData\\Local" : u"\\Local Settings\\Application Data");
    }
}

Name VirtualStoreBase(const World &world, const User &user,
                      const std::optional<std::string> &programFiles) {
    Name local = UsableBase(user.localAppData);
    std::string mirrored = UsableBase(programFiles);
    if (!world.windows10 || local.empty() || mirrored.size() < 3 || mirrored[1] != ':') {
        return Name();
    }
    Name base = local + u"VirtualStore\\" + FromAnsi(mirrored.substr(3));
    return base.size() <= 259 ? base : Name();
}

Name SpotPath(const World &world, const Place &place) {
    const Title &title = kTitles[world.title];
    const Title &other = kTitles[place.other % kTitleCount];
    const User &user = UserOf(world, place);
    Name base;
    switch (place.spot) {
    case kGroupSpot:
    case kMenuPublisherSpot:
    case kOtherGroupSpot:
    case kProgramsSpot:
        base = UsableBase(user.programs);
        break;
    case kDesktopSpot:
        base = UsableBase(user.desktop);
        break;
    case kOutsideSpot:
        base = u"C:\\Data\\";
        break;
    case kRootSpot:
        base = u"C:\\";
        break;
    // Twins.
    case kStoreInstallSpot:
    case kStoreUnaccentedSpot:
    case kStorePublisherSpot:
    case kStoreSpot:
        base = VirtualStoreBase(world, user, world.programFiles);
        break;
    case kLocalAppDataSpot:
        base = UsableBase(user.localAppData);
        break;
    case kCommonGroupSpot:
    case kCommonProgramsSpot:
        base = FromAnsi(UsableBase(world.commonPrograms));
        break;
    case kCommonDesktopSpot:
        base = FromAnsi(UsableBase(world.commonDesktop));
        break;
    case kProfileSpot:
        base = user.profile + u"\\";
        break;
    default:
        base = FromAnsi(UsableBase(world.programFiles));
    }
    if (base.empty()) {
        base = DefaultBase(world, place);
    }
    std::string accented = std::string(kAccented) + "\\";
    switch (place.spot) {
    case kInstallSpot:
    case kStoreInstallSpot:
        return base + FromAnsi(accented + title.installFolder + "\\");
    case kUnaccentedSpot:
    case kStoreUnaccentedSpot:
        return base + FromAnsi(std::string(kUnaccented) + "\\" + title.installFolder + "\\");
    case kGroupSpot: // a title without a group has only the publisher's folder there
    case kCommonGroupSpot:
        return base + FromAnsi(accented + title.menuGroup + (title.menuGroup[0] ? "\\" : ""));
    case kPublisherSpot:
    case kMenuPublisherSpot:
    case kStorePublisherSpot:
        return base + FromAnsi(accented);
    case kPlainPublisherSpot:
        return base + FromAnsi(std::string(kUnaccented) + "\\");
    case kOtherTitleSpot:
        return base + FromAnsi(accented + other.installFolder + "\\");
    case kOtherGroupSpot:
        return base + FromAnsi(accented + other.menuGroup + (other.menuGroup[0] ? "\\" : ""));
    default:
        return base;
    }
}

Name PlacePath(const World &world, const Place &place) {
    return Join(SpotPath(world, place), place.path);
}

Name EntryPath(const World &world, const Entry &entry) {
    Name path = PlacePath(world, entry.place);
    if (entry.escapeSeparator != 0 && !entry.place.path.empty()) {
        Name folder = path.substr(0, path.rfind(u'\\'));
        Name name;
        for (char16_t unit : folder) {
            if (unit == u'\\') {
                name += u"..";
                name += entry.escapeSeparator;
            }
        }
        path = folder + u"\\" + name + entry.escapeTail;
    }
    if (entry.padTo > 0 && !entry.place.path.empty()) {
        while (static_cast<int>(path.size()) < entry.padTo) {
            path += u'x';
        }
    }
    return path;
}

std::vector<Laid> Lay(const World &world) {
    std::vector<Laid> laid;
    std::unordered_map<Name, size_t> byPath; // folded path -> index in laid
    // Makes the folders above the path; false when one of them is a file or a link. Folding
    // keeps every unit in its place, so a parent's folded path is the start of the path's.
    // The path takes the spelling of the folders already laid above it (a file system that
    // tells case apart, as Unix does under Wine, would otherwise hold two folders).
    auto makeParents = [&](Name &path, const Name &folded) {
        std::vector<size_t> chain; // the lengths of the parents' paths
        for (Name parent = Parent(path); parent.size() > 2; parent = Parent(parent)) {
            chain.push_back(parent.size());
        }
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            Name key = folded.substr(0, *it);
            auto found = byPath.find(key);
            if (found == byPath.end()) {
                byPath.emplace(std::move(key), laid.size());
                laid.push_back(
                    {path.substr(0, *it), kFolder, 0x10, false, false, false, Name(), 0, Name()});
            } else if (laid[found->second].kind != kFolder) {
                return false;
            } else {
                path.replace(0, *it, laid[found->second].path);
            }
        }
        return true;
    };
    // Names a file system takes: at most 255 units (and bytes, for Unix file names).
    auto fits = [](const Name &path) {
        size_t start = 0;
        while (start <= path.size()) {
            size_t end = path.find(u'\\', start);
            Name part = path.substr(start, end == Name::npos ? Name::npos : end - start);
            // A unit takes at most three bytes (a pair of them four), so only a long name can
            // have too many bytes.
            if (part.size() > 255 || (part.size() > 85 && ToUtf8(part).size() > 255)) {
                return false;
            }
            if (end == Name::npos) {
                break;
            }
            start = end + 1;
        }
        return true;
    };
    // Links above a base: what lies below a level that is a link lies in the link's target.
    auto relocated = [&](const Name &path) {
        Name folded = Fold(path);
        for (const BaseLink &link : world.baseLinks) {
            Name level = Fold(link.level);
            if (folded.compare(0, level.size(), level) == 0 &&
                (folded.size() == level.size() || folded[level.size()] == u'\\')) {
                return link.target + path.substr(level.size());
            }
        }
        return path;
    };
    auto add = [&](const Name &unplaced, const Entry &entry) {
        Name path = relocated(unplaced);
        if (path.size() <= 3 || !fits(path)) {
            return;
        }
        Name folded = Fold(path);
        if (byPath.count(folded) != 0 || !makeParents(path, folded)) {
            return;
        }
        uint32_t attributes = entry.kind == kFolder ? 0x10 : 0x20;
        attributes |= entry.attributes & 0x7;
        Name target;
        if (entry.kind == kLink) {
            target = relocated(PlacePath(world, entry.target));
            // Spelled as the folders already laid on its way spell them.
            Name foldedTarget = Fold(target);
            for (size_t cut = target.find(u'\\', 3); cut != Name::npos || !target.empty();
                 cut = target.find(u'\\', cut + 1)) {
                size_t end = cut == Name::npos ? target.size() : cut;
                auto laidThere = byPath.find(foldedTarget.substr(0, end));
                if (laidThere != byPath.end()) {
                    target.replace(0, end, laid[laidThere->second].path);
                }
                if (cut == Name::npos) {
                    break;
                }
            }
            auto found = byPath.find(foldedTarget);
            bool fileTarget = found != byPath.end() && laid[found->second].kind == kFile;
            if (found != byPath.end() && laid[found->second].kind == kLink) {
                fileTarget = (laid[found->second].attributes & 0x10) == 0;
            }
            attributes = (fileTarget ? 0x20 : 0x10) | 0x400;
        }
        // Reparse points and names of one file: the reparse bit beside the tag; another name
        // takes its file's attributes, and is laid only beside a file.
        Name nameOf;
        if (entry.nameOf) {
            auto found = byPath.find(Fold(PlacePath(world, *entry.nameOf)));
            if (entry.kind != kFile || found == byPath.end() || laid[found->second].kind != kFile) {
                return;
            }
            nameOf = laid[found->second].path;
            attributes = laid[found->second].attributes;
        } else if (entry.reparseTag != 0 && entry.kind != kLink) {
            attributes |= 0x400;
        }
        byPath.emplace(std::move(folded), laid.size());
        laid.push_back({path, entry.kind, attributes, entry.refusesDeletion,
                        entry.attributesUnreadable, entry.falseRemoval, target,
                        entry.kind == kLink ? 0u : entry.reparseTag, nameOf});
    };
    if (world.linkedOwnFolder) {
        Entry link;
        link.kind = kLink;
        link.place.spot = *world.linkedOwnFolder;
        link.target = world.linkedOwnTarget;
        add(PlacePath(world, link.place), link);
    }
    // What every machine holds around the title, so that a wrong removal has something to hit.
    for (Entry entry : Background(world)) {
        add(EntryPath(world, entry), entry);
    }
    // Names of one file after the files they name, links last.
    for (int pass = 0; pass < 3; ++pass) {
        for (const Entry &entry : world.entries) {
            int its = entry.kind == kLink ? 2 : entry.nameOf ? 1 : 0;
            if (its == pass) {
                add(EntryPath(world, entry), entry);
            }
        }
    }
    // Links above a base, once their targets hold everything: each level that is still free
    // (no entry lies at it, nor is it below another one's link) becomes the link.
    for (const BaseLink &link : world.baseLinks) {
        Name folded = Fold(link.level);
        Name target = Fold(link.target);
        // The target folder, made when nothing was relocated into it.
        Name inTarget = link.target + u"\\x";
        Name level = link.level;
        if (byPath.count(folded) != 0 || !fits(link.level) || !fits(link.target) ||
            !makeParents(inTarget, target + u"\\x") || !makeParents(level, folded)) {
            continue;
        }
        byPath.emplace(folded, laid.size());
        laid.push_back({level, kLink, 0x10 | 0x400, false, false, false,
                        inTarget.substr(0, link.target.size()), 0, Name()});
    }
    // Profile names: a decoy folder at the best-fit rendering of a profile named outside the code
    // page, another user's, holding plain copies of the folders and files the profile holds.
    std::vector<const User *> users = {&world.user};
    if (world.desk) {
        users.push_back(&*world.desk);
    }
    for (const User *user : users) {
        if (IsAnsi(user->profile)) {
            continue;
        }
        Name profile = Fold(user->profile) + u"\\";
        Name decoy = BestFit(user->profile);
        std::vector<Laid> copies;
        for (const Laid &entry : laid) {
            if (entry.kind != kLink && Fold(entry.path).compare(0, profile.size(), profile) == 0) {
                Name path = decoy + entry.path.substr(user->profile.size());
                uint32_t attributes = entry.kind == kFolder ? 0x10 : 0x20;
                copies.push_back(
                    {path, entry.kind, attributes, false, false, false, Name(), 0, Name()});
            }
        }
        Entry folder;
        folder.kind = kFolder;
        add(decoy, folder);
        for (Laid &copy : copies) {
            Name folded = Fold(copy.path);
            if (byPath.count(folded) == 0 && fits(copy.path) && makeParents(copy.path, folded)) {
                byPath.emplace(folded, laid.size());
                laid.push_back(copy);
            }
        }
    }
    return laid;
}

std::vector<LaidKey> LayKeys(const World &world) {
    std::vector<LaidKey> laid;
    std::map<std::string, size_t> byPath;
    auto fold = [](const RegistryKey &key, const std::string &path) {
        return (key.desk ? "D\\" : key.currentUser ? "U\\" : "M\\") + ToUtf8(Fold(FromAnsi(path)));
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (const RegistryKey &key : world.keys) {
            if (key.link != (pass == 1) || key.path.empty() ||
                byPath.count(fold(key, key.path)) != 0) {
                continue;
            }
            // Parents are made as plain keys; none may be a link.
            bool blocked = false;
            std::vector<std::string> chain;
            for (size_t cut = key.path.find('\\'); cut != std::string::npos;
                 cut = key.path.find('\\', cut + 1)) {
                chain.push_back(key.path.substr(0, cut));
            }
            for (const std::string &parent : chain) {
                auto found = byPath.find(fold(key, parent));
                if (found != byPath.end() && laid[found->second].link) {
                    blocked = true;
                }
            }
            if (blocked) {
                continue;
            }
            for (const std::string &parent : chain) {
                if (byPath.count(fold(key, parent)) == 0) {
                    byPath[fold(key, parent)] = laid.size();
                    laid.push_back({key.currentUser, parent, false, false, "", key.desk});
                }
            }
            byPath[fold(key, key.path)] = laid.size();
            laid.push_back(
                {key.currentUser, key.path, key.link, key.targetCurrentUser, key.target, key.desk});
        }
    }
    return laid;
}

std::string KeyPath(const LaidKey &key) {
    if (key.desk) {
        return std::string("HKU\\") + kDeskAccount + "\\" + key.path;
    }
    return (key.currentUser ? "HKCU\\" : "HKLM\\") + key.path;
}

void Print(const World &world, std::ostream &out) {
    const Title &title = kTitles[world.title];
    out << "World: title " << world.title << " (" << EscapedAnsi(title.installFolder) << ")"
        << ", classes " << ClassNames(world.classes) << "\n";
    auto value = [](const std::optional<std::string> &text) {
        return text ? "\"" + EscapedAnsi(*text) + "\"" : std::string("(missing)");
    };
    out << "  ProgramFilesDir = " << value(world.programFiles);
    if (world.programFilesLater) {
        out << ", then " << value(world.programFilesLater);
    }
    out << "\n";
    auto name = [](const std::optional<Name> &text) {
        return text ? "\"" + Escaped(*text) + "\"" : std::string("(missing)");
    };
    static const char *const kReaches[] = {"open, hive loaded", "hive not loaded",
                                           "process refused", "token refused", "no shell"};
    for (const User *user : {&world.user, world.desk ? &*world.desk : nullptr}) {
        if (user == nullptr) {
            continue;
        }
        out << "  " << (user == &world.user ? "program's account " : "desk user ") << user->account;
        if (user != &world.user) {
            out << " (" << kReaches[world.deskReach] << ")";
        }
        out << ": profile ";
        if (user->profileListed) {
            out << "\"" << Escaped(user->profile) << "\""
                << (user->profileExpandable ? " (%SystemDrive%)" : "");
        } else {
            out << "(not listed, at \"" << Escaped(user->profile) << "\")";
        }
        out << "\n    Programs = " << name(user->programs) << ", Desktop = " << name(user->desktop)
            << ", Local AppData = " << name(user->localAppData) << "\n";
    }
    // Twins.
    if ((world.classes & kTwins) != 0) {
        out << "  " << (world.windows10 ? "Windows 10" : "Windows XP")
            << ", Common Programs = " << value(world.commonPrograms)
            << ", Common Desktop = " << value(world.commonDesktop) << "\n";
    }
    for (const BaseLink &link : world.baseLinks) {
        out << "  base link " << Escaped(link.level) << " -> " << Escaped(link.target) << "\n";
    }
    for (const Laid &entry : Lay(world)) {
        const char *kind = entry.kind == kFile     ? "file  "
                           : entry.kind == kFolder ? "folder"
                                                   : "link  ";
        out << "  " << kind << " " << Escaped(entry.path);
        if (entry.kind == kLink) {
            out << " -> " << Escaped(entry.target);
        }
        if ((entry.attributes & 0x7) != 0 || entry.refusesDeletion || entry.attributesUnreadable ||
            entry.falseRemoval) {
            out << "  [";
            if (entry.attributes & 0x1) {
                out << " read-only";
            }
            if (entry.attributes & 0x2) {
                out << " hidden";
            }
            if (entry.attributes & 0x4) {
                out << " system";
            }
            if (entry.refusesDeletion) {
                out << " refuses-deletion";
            }
            if (entry.attributesUnreadable) {
                out << " unreadable";
            }
            if (entry.falseRemoval) {
                out << " false-removal";
            }
            out << " ]";
        }
        // Reparse points and names of one file.
        if (entry.reparseTag != 0) {
            out << "  [ reparse tag " << std::hex << entry.reparseTag << std::dec << " ]";
        }
        if (!entry.nameOf.empty()) {
            out << "  [ another name of " << Escaped(entry.nameOf) << " ]";
        }
        out << "\n";
    }
    for (const LaidKey &key : LayKeys(world)) {
        out << "  key    " << EscapedAnsi(KeyPath(key));
        if (key.link) {
            out << " -> " << (key.targetCurrentUser ? "HKCU\\" : "HKLM\\")
                << EscapedAnsi(key.target);
        }
        out << "\n";
    }
    for (const Swap &swap : world.swaps) {
        out << "  swap   before " << swap.call << " #" << swap.nth << ": "
            << Escaped(PlacePath(world, swap.folder)) << " -> "
            << Escaped(PlacePath(world, swap.target)) << "\n";
    }
    // Keys
    for (const KeySwap &swap : world.keySwaps) {
        out << "  swap   before " << swap.call << ": HKCU\\" << EscapedAnsi(swap.key)
            << " -> HKCU\\" << EscapedAnsi(swap.target) << "\n";
    }
}

} // namespace worlds
