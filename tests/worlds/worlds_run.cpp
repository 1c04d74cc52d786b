// The long run over the simulation, and the writer of worlds for Wine.
//
//   worlds_run [--windows] [--worlds N] [--seed S] [--classes LIST]
//       checks N worlds (default 100000), world i drawn from seed S + i; prints each kind of
//       broken promise once, with its seed and its world shrunk, then how many held. With
//       --windows the simulation answers as Windows does, on volumes that the seed chooses:
//       one world in four without short names, one in four with POSIX-style deletion.
//   worlds_run --wine FILE [--worlds N] [--seed S] [--classes LIST] [--drive D]
//              [--without LIST] [--shrinks STEPS]
//       writes N worlds, one JSON line each, for the Wine driver: entries and keys with their
//       full paths on drive D (default W), and what the oracle expects of each. With --shrinks
//       (indexes separated by commas, "" for none): the world of seed S that those shrink steps
//       lead to, then up to N of its immediate shrinks, for the driver to shrink a failing world.
#include "expectation.h"
#include "generator.h"
#include "sim_world.h"
#include "win32_paths.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

namespace {

using namespace worlds;

// Sizes cycle like RapidCheck's own, so that small and large worlds both come up.
int SizeOf(uint64_t seed) {
    return static_cast<int>(seed % 101);
}

rc::Shrinkable<World> Draw(Classes classes, uint64_t seed) {
    return GenWorld(classes)(rc::Random(seed), SizeOf(seed));
}

// The answers a world of the run meets.
Answers AnswersFor(bool windows, uint64_t seed) {
    Answers answers;
    answers.windows = windows;
    answers.shortNames = !windows || seed % 4 != 3;
    answers.posixDeletion = windows && (seed / 4) % 4 == 3;
    return answers;
}

// The kind of a broken promise: its text up to the colon.
std::string KindOf(const std::string &line) {
    size_t cut = line.find(':');
    return line.substr(0, cut);
}

// Greedy shrinking: take the first smaller world that still breaks a promise of the same kind.
World Shrink(rc::Shrinkable<World> failing, const Answers &answers, const std::string &kind,
             int budget) {
    bool progress = true;
    while (progress && budget > 0) {
        progress = false;
        auto shrinks = failing.shrinks();
        while (auto next = shrinks.next()) {
            if (--budget <= 0) {
                break;
            }
            std::vector<std::string> broken = RunWorld(next->value(), answers);
            bool same = false;
            for (const std::string &line : broken) {
                same = same || KindOf(line) == kind;
            }
            if (same) {
                failing = *next;
                progress = true;
                break;
            }
        }
    }
    return failing.value();
}

int LongRun(Classes classes, bool windows, uint64_t seed, long worldsToCheck) {
    std::map<std::string, int> kinds;
    long held = 0;
    for (long i = 0; i < worldsToCheck; ++i) {
        uint64_t worldSeed = seed + static_cast<uint64_t>(i);
        rc::Shrinkable<World> drawn = Draw(classes, worldSeed);
        Answers answers = AnswersFor(windows, worldSeed);
        std::vector<std::string> broken = RunWorld(drawn.value(), answers);
        if (broken.empty()) {
            ++held;
            continue;
        }
        std::string kind = KindOf(broken.front());
        if (kinds[kind]++ == 0) {
            std::cout << "---- broken promise \"" << kind << "\": world seed " << worldSeed
                      << " under " << AnswersName(answers) << " (rerun: worlds_run"
                      << (windows ? " --windows" : "") << " --seed " << worldSeed
                      << " --worlds 1 --classes " << ClassNames(classes) << ")\n";
            for (const std::string &line : broken) {
                std::cout << "  " << line << "\n";
            }
            World small = Shrink(drawn, answers, kind, 3000);
            std::cout << "shrunk to:\n";
            Print(small, std::cout);
            for (const std::string &line : RunWorld(small, answers)) {
                std::cout << "  " << line << "\n";
            }
            std::cout.flush();
        }
    }
    std::cout << "---- " << (windows ? "Windows'" : "Wine's") << " answers, classes "
              << ClassNames(classes) << ", seeds " << seed << " to "
              << seed + static_cast<uint64_t>(worldsToCheck) - 1 << "\n";
    for (const auto &kind : kinds) {
        std::cout << "  " << kind.second << " worlds: " << kind.first << "\n";
    }
    std::cout << worldsToCheck << " worlds, " << held << " held, " << worldsToCheck - held
              << " broke a promise\n";
    return held == worldsToCheck ? 0 : 1;
}

std::string Json(const std::string &utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        unsigned char byte = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (byte < 0x20) {
            char code[8];
            std::snprintf(code, sizeof code, "\\u%04x", byte);
            out += code;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

// A path of drive C: moved to the given drive.
std::string OnDrive(const Name &path, char drive) {
    std::string text = ToUtf8(path);
    if (text.size() >= 2 && text[1] == ':' && (text[0] == 'C' || text[0] == 'c')) {
        text[0] = drive;
    }
    return text;
}

std::string OnDriveAnsi(const std::optional<std::string> &value, char drive) {
    if (!value) {
        return "null";
    }
    return Json(OnDrive(FromAnsi(*value), drive));
}

std::string OnDriveName(const std::optional<Name> &value, char drive) {
    return value ? Json(OnDrive(*value, drive)) : "null";
}

// One world as a JSON line: its bases, entries and keys on the drive, and what the oracle expects.
void WriteWorld(std::ostream &out, const World &drawn, uint64_t seed, char drive, int shrink) {
    // Twins: Wine answers as NT 6.0 or later, whose VirtualStore twin is always there.
    World world = drawn;
    world.windows10 = true;
    Expectation expect = Expect(world, Answers());
    std::ostringstream printed;
    Print(world, printed);
    out << "{\"seed\": " << seed << ", \"shrink\": " << shrink << ", \"title\": " << world.title
        << ", \"programFiles\": " << OnDriveAnsi(world.programFiles, drive)
        << ", \"programs\": " << OnDriveName(world.user.programs, drive)
        << ", \"desktop\": " << OnDriveName(world.user.desktop, drive)
        << ", \"localAppData\": " << OnDriveName(world.user.localAppData, drive)
        << ", \"profile\": "
        << (world.user.profileListed ? Json(OnDrive(world.user.profile, drive)) : "null")
        << ", \"stayed\": " << expect.stayed
        << ", \"commonPrograms\": " << OnDriveAnsi(world.commonPrograms, drive)
        << ", \"commonDesktop\": " << OnDriveAnsi(world.commonDesktop, drive) << ", \"pauses\": ["
        << expect.minPauses << ", " << expect.maxPauses << "]"
        << ", \"world\": " << Json(printed.str()) << ", \"entries\": [";
    bool first = true;
    for (const Laid &entry : Lay(world)) {
        auto found = expect.entries.find(Fold(entry.path));
        int goes = found == expect.entries.end() ? 0 : found->second;
        out << (first ? "" : ", ") << "{\"path\": " << Json(OnDrive(entry.path, drive))
            << ", \"kind\": \""
            << (entry.kind == kFile     ? "file"
                : entry.kind == kFolder ? "folder"
                                        : "link")
            << "\", \"attributes\": " << entry.attributes
            << ", \"refuses\": " << (entry.refusesDeletion ? "true" : "false")
            << ", \"unreadable\": " << (entry.attributesUnreadable ? "true" : "false")
            << ", \"target\": " << Json(OnDrive(entry.target, drive)) << ", \"goes\": " << goes
            << "}";
        first = false;
    }
    out << "], \"keys\": [";
    first = true;
    for (const LaidKey &key : LayKeys(world)) {
        std::string full = KeyPath(key);
        auto found = expect.keys.find(FoldAnsi(full));
        int goes = found == expect.keys.end() ? 0 : found->second;
        out << (first ? "" : ", ") << "{\"key\": " << Json(ToUtf8(FromAnsi(full)))
            << ", \"link\": " << (key.link ? "true" : "false") << ", \"goes\": " << goes << "}";
        first = false;
    }
    out << "]}\n";
}

// The world that the shrink steps (indexes into each level's shrinks) lead to from the seed's.
rc::Shrinkable<World> Follow(Classes classes, uint64_t seed, const std::string &steps) {
    rc::Shrinkable<World> world = Draw(classes, seed);
    std::stringstream indexes(steps);
    std::string step;
    while (std::getline(indexes, step, ',')) {
        if (step.empty()) {
            continue;
        }
        long wanted = std::atol(step.c_str());
        auto shrinks = world.shrinks();
        for (long i = 0; auto next = shrinks.next(); ++i) {
            if (i == wanted) {
                world = *next;
                break;
            }
        }
    }
    return world;
}

// Worlds for Wine: count worlds from seed, or, with steps, the world they lead to and then
// each of its immediate shrinks (numbered), for the driver's own shrinking.
int WriteWine(const char *file, Classes classes, uint64_t seed, long count, char drive,
              const char *steps) {
    std::ofstream out(file, std::ios::binary);
    if (!out) {
        std::cerr << "cannot write " << file << "\n";
        return 2;
    }
    if (steps != nullptr) {
        rc::Shrinkable<World> world = Follow(classes, seed, steps);
        WriteWorld(out, world.value(), seed, drive, -1);
        auto shrinks = world.shrinks();
        for (int i = 0; i < count; ++i) {
            auto next = shrinks.next();
            if (!next) {
                break;
            }
            WriteWorld(out, next->value(), seed, drive, i);
        }
        return 0;
    }
    for (long i = 0; i < count; ++i) {
        uint64_t worldSeed = seed + static_cast<uint64_t>(i);
        WriteWorld(out, Draw(classes, worldSeed).value(), worldSeed, drive, -1);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv) {
    long count = 100000;
    uint64_t seed = 1;
    std::string classText = "handled";
    const char *wine = nullptr;
    const char *steps = nullptr;
    bool windows = false;
    std::string withoutText;
    char drive = 'W';
    for (int i = 1; i < argc; ++i) {
        bool more = i + 1 < argc;
        if (more && std::strcmp(argv[i], "--worlds") == 0) {
            count = std::atol(argv[++i]);
        } else if (more && std::strcmp(argv[i], "--seed") == 0) {
            seed = std::strtoull(argv[++i], nullptr, 10);
        } else if (more && std::strcmp(argv[i], "--classes") == 0) {
            classText = argv[++i];
        } else if (more && std::strcmp(argv[i], "--wine") == 0) {
            wine = argv[++i];
        } else if (more && std::strcmp(argv[i], "--shrinks") == 0) {
            steps = argv[++i];
        } else if (more && std::strcmp(argv[i], "--without") == 0) {
            withoutText = argv[++i];
        } else if (std::strcmp(argv[i], "--windows") == 0) {
            windows = true;
        } else if (more && std::strcmp(argv[i], "--drive") == 0) {
            drive = argv[++i][0];
        } else {
            std::cerr << "usage: worlds_run [--windows] [--worlds N] [--seed S]"
                         " [--classes LIST|all|handled]"
                         " [--without LIST] [--wine FILE [--drive D] [--shrinks STEPS]]\n";
            return 2;
        }
    }
    bool ok = true;
    bool withoutOk = true;
    Classes classes = ParseClasses(classText, &ok, windows);
    if (!withoutText.empty()) {
        classes &= ~ParseClasses(withoutText, &withoutOk);
    }
    if (!ok || !withoutOk) {
        std::cerr << "unknown class in \"" << classText << "\"; known: " << ClassNames(kAllClasses)
                  << "\n";
        return 2;
    }
    if (wine != nullptr) {
        return WriteWine(wine, classes, seed, count, drive, steps);
    }
    return LongRun(classes, windows, seed, count);
}
