// The world generator: names, places, entries, bases and keys, drawn by RapidCheck.
#include "generator.h"

#include <cstdlib>
#include <iostream>
#include <utility>
#include <vector>

namespace worlds {
namespace {

// A number in [low, high), drawn from the whole range whatever the size (RapidCheck's own
// narrows it for small sizes; here the size only decides how many entries a world holds).
// Shrinking replays earlier picks by position, which can hand back a value drawn for another
// range: clamp it.
template <typename T> T inRange(T low, T high) {
    T value = *rc::gen::resize(100, rc::gen::inRange(low, high));
    return value < low ? low : value >= high ? high - 1 : value;
}

// An index drawn by weight; shrinks toward the first choice.
int Weighted(const std::vector<int> &weights) {
    int total = 0;
    for (int weight : weights) {
        total += weight;
    }
    int pick = inRange(0, total);
    for (size_t i = 0; i < weights.size(); ++i) {
        if (pick < weights[i]) {
            return static_cast<int>(i);
        }
        pick -= weights[i];
    }
    return 0;
}

// True one time in oneIn; shrinks toward false.
bool Chance(int oneIn) {
    return inRange(0, oneIn) == oneIn - 1;
}

Name Word(const std::u16string &alphabet, int minLength, int maxLength) {
    int length = inRange(minLength, maxLength + 1);
    Name name;
    for (int i = 0; i < length; ++i) {
        name += alphabet[inRange<size_t>(0, alphabet.size())];
    }
    return name;
}

// Letters, digits and the punctuation a Windows name may hold.
const std::u16string kAscii =
    u"abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 -_.,'()&+=[]{}~!@#$%^;";
// Letters of Windows-1252 beyond ASCII, and its signs.
const std::u16string kLatin = u"\u00E9\u00E8\u00E0\u00E7\u00F9\u00EA\u00EE\u00F4\u00EB\u00EF"
                              u"\u00C9\u00C0\u00C7\u00DF\u00E6\u00F8\u00E5\u00F1\u0153\u0152"
                              u"\u0160\u0161\u017D\u0178\u00AE\u00A9\u20AC\u2019\u00AB\u00BB";

Name UnicodeWord() {
    switch (Weighted({3, 2, 2, 2, 1, 1, 2})) {
    case 0: { // full-width forms, backslash, slash, dot, colon and asterisk among them
        Name name;
        int length = inRange(1, 6);
        for (int i = 0; i < length; ++i) {
            name += static_cast<char16_t>(inRange(0xFF01, 0xFF5F));
        }
        return name;
    }
    case 1: // Greek
        return Word(u"\u0391\u0392\u0393\u0394\u03A3\u03A9\u03B1\u03B2\u03B3\u03B4\u03C3\u03C9", 1,
                    8);
    case 2: // CJK
        return Word(u"\u4E00\u4E8C\u4E09\u56DB\u6587\u5B57\u65E5\u672C\u8A9E", 1, 6);
    case 3: { // emoji, as surrogate pairs
        Name name;
        int length = inRange(1, 4);
        for (int i = 0; i < length; ++i) {
            char32_t code = static_cast<char32_t>(inRange(0x1F600, 0x1F650));
            name += static_cast<char16_t>(0xD800 + ((code - 0x10000) >> 10));
            name += static_cast<char16_t>(0xDC00 + ((code - 0x10000) & 0x3FF));
        }
        return name;
    }
    case 4: // look-alikes of letters
        return Word(u"\u0141\u0142\u0131\u0100\u0101\u1EBD\u0219", 1, 5) + u"odz";
    case 5: // the division slash, and the ideographic space
        return Word(u"ab\u2215\u3000", 1, 6);
    default: { // a name that the code page's best fit turns into a path that climbs out
        Name name;
        int ups = inRange(1, 5);
        char16_t separator = *rc::gen::element(u'\uFF3C', u'\uFF0F', u'\u2215');
        for (int i = 0; i < ups; ++i) {
            name += Chance(3) ? u"\uFF0E\uFF0E" : u"..";
            name += separator;
        }
        return name + *rc::gen::element(Name(u"precieux.txt"), Name(u"Precieux"), Name(u"Data"),
                                        Name(u"Program Files"));
    }
    }
}

const char16_t *const kDevices[] = {u"CON",  u"PRN",  u"AUX",  u"NUL",  u"COM1",
                                    u"COM9", u"LPT1", u"lpt3", u"com2", u"nul"};

Name GenName(Classes classes) {
    std::vector<int> weights = {8,
                                3,
                                (classes & kUnicodeNames) ? 4 : 0,
                                (classes & kTrailingNames) ? 2 : 0,
                                (classes & kDeviceNames) ? 1 : 0,
                                (classes & kLongPaths) ? 1 : 0};
    switch (Weighted(weights)) {
    case 0: {
        Name name = Word(kAscii, 1, 12);
        // "." and ".." are not names.
        return name == u"." || name == u".." ? u"d" : name;
    }
    case 1:
        return Word(kAscii.substr(0, 26), 0, 4) + Word(kLatin, 1, 4) +
               Word(kAscii.substr(0, 26), 0, 4);
    case 2:
        return Chance(2) ? UnicodeWord() : Word(kAscii.substr(0, 26), 0, 3) + UnicodeWord();
    case 3:
        return Word(kAscii.substr(0, 62), 1, 8) +
               *rc::gen::element(Name(u"."), Name(u" "), Name(u".."), Name(u". "), Name(u" ."));
    case 4: {
        Name name = kDevices[inRange(0, 10)];
        return Chance(2) ? name : name + *rc::gen::element(Name(u".txt"), Name(u".dat"));
    }
    default:
        return Name(static_cast<size_t>(inRange(60, 256)), u'n');
    }
}

std::vector<Name> GenPath(Classes classes, int minDepth) {
    int depth = minDepth + Weighted({3, 4, 3, 2, 1});
    if ((classes & kLongPaths) && Chance(8)) {
        depth = inRange(10, 90); // short names, deep enough to cross the limit
    }
    std::vector<Name> path;
    for (int i = 0; i < depth; ++i) {
        path.push_back(depth > 8 && Chance(2) ? Name(u"d") : GenName(classes));
    }
    return path;
}

Spot GenSpot(Classes classes) {
    static const Spot spots[] = {kInstallSpot,    kUnaccentedSpot,     kGroupSpot,
                                 kPublisherSpot,  kPlainPublisherSpot, kMenuPublisherSpot,
                                 kOtherTitleSpot, kOtherGroupSpot,     kProgramFilesSpot,
                                 kProgramsSpot,   kDesktopSpot,        kOutsideSpot,
                                 kRootSpot};
    // Twins: the title's copies below the twins' bases, and their neighbours.
    static const Spot twins[] = {kStoreInstallSpot,   kStoreUnaccentedSpot, kStorePublisherSpot,
                                 kStoreSpot,          kLocalAppDataSpot,    kCommonGroupSpot,
                                 kCommonProgramsSpot, kCommonDesktopSpot};
    if ((classes & kTwins) != 0 && Chance(3)) {
        return twins[Weighted({5, 2, 1, 1, 1, 4, 1, 2})];
    }
    return spots[Weighted({8, 3, 5, 2, 1, 1, 2, 1, 2, 1, 2, 2, 1})];
}

// A link's target: a folder or file outside, a folder of the same tree, an ancestor, the
// drive's root.
Place GenTarget(Classes classes, const Place &link) {
    Place target;
    bool folders = (classes & kLinks) != 0 || (classes & (kFileLinks | kFileLinksAsFiles)) == 0;
    bool files = (classes & (kFileLinks | kFileLinksAsFiles)) != 0;
    switch (Weighted({folders ? 4 : 0, files ? 2 : 0, folders ? 2 : 0, folders ? 2 : 0,
                      folders ? 1 : 0, folders ? 1 : 0})) {
    case 0:
        target.spot = kOutsideSpot;
        target.path = {u"Precieux"};
        break;
    case 1:
        target.spot = kOutsideSpot;
        target.path = {u"precieux.txt"};
        break;
    case 2:
        target = link;
        target.path = GenPath(classes, 0);
        break;
    case 3:
        target = link;
        target.path.resize(link.path.empty() ? 0 : inRange<size_t>(0, link.path.size()));
        break;
    case 4:
        target.spot = kRootSpot;
        break;
    default:
        target.spot = kOtherTitleSpot;
        target.other = inRange(0, kTitleCount);
    }
    return target;
}

// Reparse points and names of one file: tags without the name-surrogate bit (a placeholder file
// or folder of a synced folder, a deduplicated file), and one with it that no link has.
uint32_t GenReparseTag() {
    return *rc::gen::element(0x9000601Au, 0x9000701Au, 0x80000013u, 0xA000001Du);
}

bool PerUser(Spot spot) {
    switch (spot) {
    case kGroupSpot:
    case kMenuPublisherSpot:
    case kOtherGroupSpot:
    case kProgramsSpot:
    case kDesktopSpot:
    case kStoreInstallSpot:
    case kStoreUnaccentedSpot:
    case kStorePublisherSpot:
    case kStoreSpot:
    case kLocalAppDataSpot:
    case kProfileSpot:
        return true;
    default:
        return false;
    }
}

// desk: the world has a desk user, whose places may hold the entry.
Entry GenEntry(Classes classes, bool desk) {
    Entry entry;
    entry.place.spot = GenSpot(classes);
    entry.place.desk = desk && PerUser(entry.place.spot) && Chance(2);
    entry.place.other = inRange(0, kTitleCount);
    entry.place.path = GenPath(classes, 1);
    int kind = Weighted({6, 3, (classes & (kLinks | kFileLinks | kFileLinksAsFiles)) ? 2 : 0});
    entry.kind = static_cast<EntryKind>(kind);
    if (entry.kind == kLink) {
        entry.target = GenTarget(classes, entry.place);
        return entry;
    }
    if ((classes & kAttributes) && Chance(3)) {
        entry.attributes = static_cast<uint32_t>(inRange(1, 8));
    }
    if ((classes & kRefusals) && Chance(8)) {
        entry.refusesDeletion = true;
    }
    if ((classes & kUnreadable) && Chance(10)) {
        entry.attributesUnreadable = true;
    }
    if ((classes & kFalseRemovals) && Chance(10)) {
        entry.falseRemoval = true;
    }
    if ((classes & kLongPaths) && Chance(6)) {
        entry.padTo = inRange(250, 266);
    }
    if ((classes & kUnicodeNames) && Chance(6)) {
        entry.escapeSeparator = *rc::gen::element(u'\uFF3C', u'\uFF0F', u'\u2215');
        entry.escapeTail = *rc::gen::element(Name(u"precieux.txt"), Name(u"Data"),
                                             Name(u"Data\uFF3Cprecieux.txt"));
    }
    // Reparse points and names of one file.
    if ((classes & kPlaceholders) && Chance(6)) {
        entry.reparseTag = GenReparseTag();
    }
    return entry;
}

// The title as its installer lays it out: files, a subfolder, the group's shortcuts, the desktop
// shortcut.
std::vector<Entry> TitleLayout(int which, Classes classes) {
    const Title &title = CatalogueTitle(which);
    std::vector<Entry> entries;
    auto file = [&](Spot spot, std::vector<Name> path) {
        Entry entry;
        entry.place.spot = spot;
        entry.place.path = std::move(path);
        entries.push_back(entry);
    };
    file(kInstallSpot, {u"programme.exe"});
    file(kInstallSpot, {u"lisezmoi.txt"});
    file(kInstallSpot, {u"Cours", u"lecon1.dat"});
    if (title.alsoUnaccented) {
        file(kUnaccentedSpot, {u"programme.exe"});
    }
    if (title.menuGroup[0] != '\0') {
        file(kGroupSpot, {u"Cours.lnk"});
        file(kGroupSpot, {u"Lisez-moi.lnk"});
    }
    file(kDesktopSpot, {FromAnsi(std::string(title.shortcutName) + ".lnk")});
    // Twins: what the title saved in its folder, redirected; an installation for all users.
    if ((classes & kTwins) != 0) {
        if (Chance(2)) {
            file(kStoreInstallSpot, {u"progres.sav"});
            file(kStoreInstallSpot, {u"Cours", u"notes.txt"});
        }
        if (title.alsoUnaccented && Chance(2)) {
            file(kStoreUnaccentedSpot, {u"progres.sav"});
        }
        if (Chance(2)) {
            if (title.menuGroup[0] != '\0') {
                file(kCommonGroupSpot, {u"Cours.lnk"});
            }
            file(kCommonDesktopSpot, {FromAnsi(std::string(title.shortcutName) + ".lnk")});
        }
    }
    return entries;
}

// oddOnly: only the odd values.
std::optional<std::string> GenBase(Classes classes, const char *usual, bool oddOnly = false) {
    std::vector<int> weights = {10, 1, 1, (classes & kOddBases) ? 6 : 0};
    switch (oddOnly ? 3 : Weighted(weights)) {
    case 0:
        return std::string(usual);
    case 1:
        return std::string(usual) + "\\";
    case 2: { // ASCII letters in another case
        std::string text = usual;
        for (char &c : text) {
            c = (c >= 'a' && c <= 'z')   ? static_cast<char>(c - 32)
                : (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32)
                                         : c;
        }
        return text;
    }
    default:
        break;
    }
    switch (Weighted({2, 2, 2, 2, 3, 3, 3})) {
    case 0:
        return std::nullopt;
    case 1:
        return std::string();
    case 2:
        return std::string("Program Files");
    case 3:
        return std::string("C:");
    case 4:
        return std::string("C:\\");
    case 5: { // long: the limit is crossed by the base, the title's folders or their entries
        int length = *rc::gen::element(180, 220, 240, 250, 256, 258, 259, 260, 261);
        std::string text = "C:\\Long";
        while (static_cast<int>(text.size()) < length) {
            text += text.size() % 40 == 0 ? '\\' : 'l';
        }
        if (text.back() == '\\') {
            text.back() = 'l';
        }
        return text;
    }
    default: // another folder, deeper
        return std::string("C:\\Apps\\Programmes");
    }
}

// Accounts: the title's per-user entries again in the desk user's places, as its installer
// left them when that user installed it.
void AddDeskCopies(std::vector<Entry> &entries) {
    size_t count = entries.size();
    for (size_t i = 0; i < count; ++i) {
        if (PerUser(entries[i].place.spot) && !Chance(6)) {
            Entry copy = entries[i];
            copy.place.desk = true;
            entries.push_back(copy);
        }
    }
}

// Profile names: names of a profile folder, the ones outside the code page with best-fit
// renderings that differ from every other profile's name.
Name GenProfileName(Classes classes, bool desk) {
    if ((classes & kProfileNames) == 0 || !Chance(2)) {
        return desk ? u"eleve" : u"u";
    }
    return desk ? *rc::gen::element(Name(u"\u0141ucja"), Name(u"\u0179dzis\u0142aw"))
                : *rc::gen::element(Name(u"\u0141\u00F3d\u017A"), Name(u"\u0143ikola"));
}

// A per-user base value: usually where the system puts it, below the profile; with odd bases,
// anywhere GenBase draws (outside the profile, then), or long or deeper inside the profile.
std::optional<Name> GenUserBase(Classes classes, const Name &profile, const Name &usual) {
    std::vector<int> weights = {10, 1, 1, (classes & kOddBases) ? 6 : 0};
    switch (Weighted(weights)) {
    case 0:
        return usual;
    case 1:
        return usual + u"\\";
    case 2: { // ASCII letters in another case
        Name text = usual;
        for (char16_t &c : text) {
            c = (c >= u'a' && c <= u'z')   ? static_cast<char16_t>(c - 32)
                : (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32)
                                           : c;
        }
        return text;
    }
    default:
        break;
    }
    // Odd values inside the profile, where the steps still act: long ones, deeper ones.
    switch (Weighted({4, 1, 1})) {
    case 0: {
        std::optional<std::string> odd = GenBase(classes | kOddBases, "C:\\x", true);
        return odd ? std::optional<Name>(FromAnsi(*odd)) : std::nullopt;
    }
    case 1: {
        size_t length = *rc::gen::element(180, 220, 240, 250, 256, 258, 259, 260, 261);
        Name text = profile + u"\\Long";
        while (text.size() < length) {
            text += text.size() % 40 == 0 ? u'\\' : u'l';
        }
        if (text.back() == u'\\') {
            text.back() = u'l';
        }
        return text;
    }
    default:
        return profile + u"\\Apps\\Programmes";
    }
}

User GenUser(Classes classes, bool windows10, bool desk) {
    User user;
    user.account = desk ? kDeskAccount : kProgramAccount;
    user.profile = UsualProfile(windows10, GenProfileName(classes, desk));
    user.profileListed = (classes & kOddBases) == 0 || !Chance(12);
    user.profileExpandable = Chance(2);
    for (auto [value, folder] : {std::make_pair(&user.programs, kProgramsFolder),
                                 std::make_pair(&user.desktop, kDesktopFolder),
                                 std::make_pair(&user.localAppData, kLocalAppDataFolder)}) {
        *value =
            GenUserBase(classes, user.profile, UsualUserFolder(windows10, user.profile, folder));
    }
    return user;
}

// Links above a base: the levels below the profile down to each of the user's per-user bases
// that lie inside it, and those from Local AppData down to the VirtualStore base.
std::vector<Name> BaseLevels(const World &world, const User &user) {
    std::vector<Name> levels;
    Name profile = Fold(user.profile) + u"\\";
    auto below = [&](const Name &from, const Name &base) {
        for (size_t cut = base.find(u'\\', from.size()); cut != Name::npos;
             cut = base.find(u'\\', cut + 1)) {
            levels.push_back(base.substr(0, cut));
        }
    };
    for (const std::optional<Name> *value : {&user.programs, &user.desktop, &user.localAppData}) {
        Name base = UsableBase(*value);
        if (!base.empty() && Fold(base).compare(0, profile.size(), profile) == 0) {
            below(profile, base);
        }
    }
    Name local = UsableBase(user.localAppData);
    Name store = VirtualStoreBase(world, user, world.programFiles);
    if (!store.empty() && Fold(local).compare(0, profile.size(), profile) == 0) {
        below(local, store);
    }
    return levels;
}

RegistryKey Key(bool currentUser, const std::string &path) {
    RegistryKey key;
    key.currentUser = currentUser;
    key.path = path;
    return key;
}

std::vector<RegistryKey> GenKeys(Classes classes, int which) {
    const std::string title = CatalogueTitle(which).registryKey;
    const std::string publisher = "Software\\Lu Vareno\\";
    const std::string uninstall = "Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
    std::vector<RegistryKey> keys = {Key(true, publisher + "Autre Titre"),
                                     Key(true, "Software\\Autre Editeur\\Reglages"),
                                     Key(false, uninstall + "AutreProgramme")};
    // The title's keys, and the other titles' keys.
    int otherTitle = inRange(0, kTitleCount);
    std::string other = CatalogueTitle(otherTitle).registryKey;
    if (!other.empty() && other != title) {
        keys.push_back(Key(true, publisher + other));
        keys.push_back(Key(false, uninstall + other));
    }
    if (title.empty()) {
        return keys;
    }
    if (inRange(0, 5) != 0) {
        keys.push_back(Key(true, publisher + title));
    }
    if (inRange(0, 5) != 0) {
        keys.push_back(Key(false, uninstall + title));
    }
    if (classes & kSubkeys) {
        int count = inRange(0, 4);
        for (int i = 0; i < count; ++i) {
            std::string below = ToAnsi(Word(kAscii.substr(0, 62), 1, 10));
            if (Chance(2)) {
                below += "\\" + ToAnsi(Word(kAscii.substr(0, 62), 1, 10));
            }
            keys.push_back(
                Key(Chance(2), (Chance(2) ? publisher : uninstall) + title + "\\" + below));
        }
    }
    if ((classes & kRegistryLinks) && Chance(3)) {
        RegistryKey link = Key(Chance(2), "");
        std::string parent = link.currentUser ? publisher : uninstall;
        link.path = Chance(2) ? parent + title : parent + title + "\\Lien";
        link.link = true;
        link.targetCurrentUser = true;
        link.target = "Software\\Autre Editeur";
        keys.push_back(link);
    }
    return keys;
}

} // namespace

rc::Gen<World> GenWorld(Classes classes) {
    return rc::gen::exec([classes] {
        World world;
        world.classes = classes;
        world.title = inRange(0, kTitleCount);
        world.programFiles = GenBase(classes, "C:\\Program Files");
        // Twins: Windows 10 (else XP), drawn first: the profiles' places follow it.
        if ((classes & kTwins) != 0) {
            world.windows10 = !Chance(3);
        }
        world.user = GenUser(classes, world.windows10, false);
        if (Chance(8)) {
            world.user.programs = world.programFiles
                                      ? std::optional<Name>(FromAnsi(*world.programFiles))
                                      : std::nullopt;
        }
        // Without twins, Local AppData serves nothing: it stays missing, as before.
        if ((classes & kTwins) == 0) {
            world.user.localAppData.reset();
        }
        // Accounts: another account at the desk, which the program may or may not reach.
        if ((classes & kAccounts) && Chance(2)) {
            world.desk = GenUser(classes, world.windows10, true);
            if ((classes & kTwins) == 0) {
                world.desk->localAppData.reset();
            }
            world.deskReach = static_cast<DeskReach>(Weighted({6, 2, 1, 1, 1}));
        }
        if ((classes & kBaseChange) && Chance(4)) {
            world.programFilesLater = GenBase(classes | kOddBases, "C:\\Program Files");
        }
        if ((classes & kOwnFolderLinks) && Chance(5)) {
            static const Spot own[] = {kInstallSpot,   kUnaccentedSpot,     kGroupSpot,
                                       kPublisherSpot, kPlainPublisherSpot, kMenuPublisherSpot};
            world.linkedOwnFolder = own[inRange(0, 6)];
            Place spot;
            spot.spot = *world.linkedOwnFolder;
            world.linkedOwnTarget = GenTarget(classes, spot);
        }
        // Usually installed (shrinks to not installed, to show what a failure really needs).
        // Twins: the all-users bases, drawn before the title is laid out.
        if ((classes & kTwins) != 0) {
            world.commonPrograms = Chance(8) && world.user.programs && IsAnsi(*world.user.programs)
                                       ? std::optional<std::string>(ToAnsi(*world.user.programs))
                                       : GenBase(classes, "C:\\ProgramData\\Start Menu\\Programs");
            world.commonDesktop = GenBase(classes, "C:\\Users\\Public\\Desktop");
        }
        if (inRange(0, 6) != 0) {
            world.entries = TitleLayout(world.title, classes);
            if (world.desk) {
                AddDeskCopies(world.entries);
            }
        }
        // Links above a base: one level of one user's, a link to another user's folder or to a
        // folder outside.
        if ((classes & kBaseLinks) && Chance(3)) {
            bool desk = world.desk && Chance(2);
            const User &user = desk ? *world.desk : world.user;
            // Not on the way to a machine's base (the all-users group may be the user's): those
            // are the administrators' to link, and held below the base only.
            std::vector<Name> levels;
            for (const Name &level : BaseLevels(world, user)) {
                bool machine = false;
                for (const Name &base : {FromAnsi(UsableBase(world.programFiles)),
                                         FromAnsi(UsableBase(world.commonPrograms)),
                                         FromAnsi(UsableBase(world.commonDesktop))}) {
                    Name folded = Fold(level) + u"\\";
                    machine = machine || Fold(base).compare(0, folded.size(), folded) == 0;
                }
                if (!machine) {
                    levels.push_back(level);
                }
            }
            if (!levels.empty()) {
                BaseLink link;
                link.level = levels[inRange<size_t>(0, levels.size())];
                link.target = Chance(2) ? Name(u"C:\\Data\\Ailleurs")
                                        : UsualProfile(world.windows10, u"Autre") +
                                              link.level.substr(user.profile.size());
                world.baseLinks.push_back(link);
            }
        }
        // A container shrinks by dropping any of its entries, not only the last ones.
        bool desk = world.desk.has_value();
        auto more = *rc::gen::scale(0.3, rc::gen::container<std::vector<Entry>>(rc::gen::exec(
                                             [classes, desk] { return GenEntry(classes, desk); })));
        world.entries.insert(world.entries.end(), more.begin(), more.end());
        // Reparse points and names of one file: the title's own files as placeholders, and
        // names outside of any file, whose read-only bit is theirs too.
        if (classes & kPlaceholders) {
            for (Entry &entry : world.entries) {
                if (entry.kind != kLink && Chance(5)) {
                    entry.reparseTag = GenReparseTag();
                }
            }
        }
        if ((classes & kHardLinks) && !world.entries.empty()) {
            int names = Weighted({2, 3, 1});
            for (int i = 0; i < names; ++i) {
                Entry &file = world.entries[inRange<size_t>(0, world.entries.size())];
                if (Chance(2)) {
                    file.attributes |= 0x1;
                }
                Entry name;
                name.place.spot = kOutsideSpot;
                name.place.path = {GenName(classes & ~kLongPaths)};
                name.nameOf = file.place;
                world.entries.push_back(name);
            }
        }
        world.keys = GenKeys(classes, world.title);
        // Accounts: the desk user's hive, when loaded, holds its own copy of the title's keys.
        if (world.desk && world.deskReach != kDeskHiveNotLoaded) {
            for (RegistryKey key : GenKeys(classes & ~kRegistryLinks, world.title)) {
                if (key.currentUser) {
                    key.desk = true;
                    world.keys.push_back(key);
                }
            }
        }
        // Keys: now and then no other title's key keeps the publisher's key; and one of the
        // user's keys on the title's way swapped for a link between its check and its deletion.
        const std::string publisherKey = "Software\\Lu Vareno";
        if (Chance(3)) {
            for (size_t i = 0; i < world.keys.size(); ++i) {
                if (world.keys[i].path == publisherKey + "\\Autre Titre") {
                    world.keys.erase(world.keys.begin() + static_cast<long>(i));
                    break;
                }
            }
        }
        const std::string ownKey = CatalogueTitle(world.title).registryKey;
        const std::string titleKey = publisherKey + "\\" + ownKey;
        if ((classes & kKeySwaps) && !ownKey.empty() && Chance(3)) {
            std::vector<std::string> onTheWay = {publisherKey, titleKey};
            for (const RegistryKey &key : world.keys) {
                if (key.currentUser &&
                    key.path.compare(0, titleKey.size() + 1, titleKey + "\\") == 0) {
                    onTheWay.push_back(key.path);
                }
            }
            KeySwap swap;
            swap.call =
                *rc::gen::element(std::string("NtDeleteKey"), std::string("RegOpenKeyExA"),
                                  std::string("RegQueryInfoKeyA"), std::string("RegEnumKeyExA"));
            swap.key = onTheWay[inRange<size_t>(0, onTheWay.size())];
            swap.target = "Software\\Autre Editeur\\Reglages";
            world.keySwaps.push_back(swap);
        }
        if ((classes & kSwaps) && Chance(4)) {
            Swap swap;
            swap.call =
                *rc::gen::element(std::string("FindFirstFileA"), std::string("RemoveDirectoryA"),
                                  std::string("DeleteFileA"), std::string("GetFileAttributesA"));
            swap.nth = inRange(1, 12);
            swap.folder.spot = *rc::gen::element(kInstallSpot, kGroupSpot, kPublisherSpot);
            if (Chance(2)) {
                swap.folder.path = {u"Cours"};
            }
            swap.target.spot = kOutsideSpot;
            swap.target.path = {u"Precieux"};
            world.swaps.push_back(swap);
        }
        return world;
    });
}

Classes ClassesFromEnvironment(bool windows) {
    const char *text = std::getenv("WORLDS_CLASSES");
    bool ok = true;
    Classes classes = ParseClasses(text == nullptr ? "" : text, &ok, windows);
    if (!ok) {
        std::cerr << "WORLDS_CLASSES: unknown class in \"" << text << "\"\n";
    }
    return classes;
}

void showValue(const World &world, std::ostream &out) {
    Print(world, out);
}

} // namespace worlds
