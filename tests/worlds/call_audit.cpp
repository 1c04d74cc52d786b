// The call audit: every path and key the engine handed the platform, against the title's own.
#include "call_audit.h"

#include "win32_paths.h"

#include <map>
#include <set>
#include <utility>

namespace worlds {
namespace {

bool StartsWithFolder(const std::string &path, const std::string &folder) {
    // folder ends with a backslash; path is a file or a folder without one.
    return path.compare(0, folder.size(), folder) == 0 || path + "\\" == folder;
}

} // namespace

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
        // The values' keys, read only; the profiles' list and the accounts in it.
        for (const std::string &base : expect.lookedAtKeys) {
            if (key == base) {
                return true;
            }
        }
        const std::string profiles =
            "hklm\\software\\microsoft\\windows nt\\currentversion\\profilelist\\";
        if (key.compare(0, profiles.size(), profiles) == 0 &&
            key.find('\\', profiles.size()) == std::string::npos) {
            return true;
        }
        return false;
    };
    auto allowedPath = [&](const std::string &path, bool change) {
        bool device = false;
        std::string normal = NormalPath(path, &device);
        bool allowed = !device && static_cast<int>(path.size()) <= kPathLimit;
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
            for (const std::string &folder : expect.lookedAt) {
                allowed = allowed || (!change && StartsWithFolder(normal, folder));
            }
        }
        return allowed;
    };
    // The same path comes up in call after call: each is judged once for looking, once for
    // changing.
    std::map<std::pair<std::string, bool>, bool> judged;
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
            bool change = kChanging.count(call.name) != 0;
            auto known = judged.find({path, change});
            bool allowed = known != judged.end() ? known->second : allowedPath(path, change);
            judged[{path, change}] = allowed;
            if (!allowed) {
                broken.push_back("handed a path outside the title's folders: " + call.name + " " +
                                 call.args);
            }
        }
    }
    return broken;
}

} // namespace worlds
