// The removal engine alone under Wine, for the world driver (wine_worlds.py): removes one title
// and prints, as one JSON line, its count, whether it noted something that stayed, and the
// registry keys that disappeared or appeared below HKEY_CURRENT_USER\Software and
// HKEY_LOCAL_MACHINE\Software.
//
//   worlds_engine.exe TITLE
#include "purger/catalogue.h"
#include "purger/engine.h"

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>

namespace {

std::string Utf8(const wchar_t *text) {
    char buffer[1024];
    int length = WideCharToMultiByte(CP_UTF8, 0, text, -1, buffer, sizeof buffer, nullptr, nullptr);
    return length > 0 ? std::string(buffer, length - 1) : std::string("?");
}

// Every key below the open key, as full paths; keys that are links are listed, not entered.
// The class registrations, thousands of keys that nothing here can reach, are skipped.
void ListKeys(HKEY key, const std::string &path, std::set<std::string> &out, int depth) {
    if (depth > 64 || path == "HKLM\\Software\\Classes") {
        return;
    }
    for (DWORD index = 0;; ++index) {
        wchar_t name[256];
        DWORD length = 256;
        if (RegEnumKeyExW(key, index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        std::string full = path + "\\" + Utf8(name);
        out.insert(full);
        HKEY sub;
        if (RegOpenKeyExW(key, name, REG_OPTION_OPEN_LINK, KEY_READ, &sub) == ERROR_SUCCESS) {
            ListKeys(sub, full, out, depth + 1);
            RegCloseKey(sub);
        }
    }
}

std::set<std::string> Keys() {
    std::set<std::string> keys;
    const struct {
        HKEY hive;
        const char *name;
    } roots[] = {{HKEY_CURRENT_USER, "HKCU\\Software"}, {HKEY_LOCAL_MACHINE, "HKLM\\Software"}};
    for (const auto &root : roots) {
        HKEY key;
        if (RegOpenKeyExW(root.hive, L"Software", 0, KEY_READ, &key) == ERROR_SUCCESS) {
            keys.insert(root.name);
            ListKeys(key, root.name, keys, 0);
            RegCloseKey(key);
        }
    }
    return keys;
}

std::string Json(const std::string &text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') {
            out += '\\';
        }
        out += c;
    }
    return out + "\"";
}

void PrintList(const char *name, const std::set<std::string> &from,
               const std::set<std::string> &without) {
    std::printf("\"%s\": [", name);
    bool first = true;
    for (const std::string &key : from) {
        if (without.count(key) == 0) {
            std::printf("%s%s", first ? "" : ", ", Json(key).c_str());
            first = false;
        }
    }
    std::printf("]");
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: worlds_engine.exe TITLE\n");
        return 2;
    }
    LoadCatalogue();
    std::set<std::string> before = Keys();
    WhatStayed stayed = {};
    int count = RemoveTitle(std::atoi(argv[1]), nullptr, &stayed);
    std::set<std::string> after = Keys();
    wchar_t named[MAX_PATH];
    if (MultiByteToWideChar(CP_ACP, 0, stayed.path, -1, named, MAX_PATH) == 0) {
        named[0] = L'\0';
    }
    std::printf("{\"count\": %d, \"stayed\": %s, \"stayedPath\": %s, \"stayedReason\": %d, ", count,
                stayed.reason != kNothingStayed ? "true" : "false", Json(Utf8(named)).c_str(),
                static_cast<int>(stayed.reason));
    PrintList("keys_gone", before, after);
    std::printf(", ");
    PrintList("keys_new", after, before);
    std::printf("}\n");
    return 0;
}
