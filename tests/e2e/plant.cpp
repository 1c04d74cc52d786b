// plant: sets up and reads back, from the Windows side, what the remover's confinement tests need.
//
//   plant.exe list FOLDER          the folder's entries as the remover sees them (FindFirstFileA):
//                                  one line each, "NAME SHORT ATTRIBUTES", the names as hex of
//                                  their Windows-1252 bytes ("-" for none), the attributes in hex
//   plant.exe attrib PATH          the entry's attributes in hex, or "missing"
//   plant.exe setattrib PATH HEX   sets the entry's attributes
//   plant.exe reglink KEY TARGET   creates KEY as a registry link to TARGET (both HKCU\... or
//                                  HKLM\...); prints "created" or "failed CODE"
//   plant.exe regkind KEY          "link TARGET" when the key is a link, "key", or "missing"
//   plant.exe short PATH           GetShortPathNameW's answer, or "failed CODE"
//   plant.exe delete PATH          DeleteFileW: "deleted" or "failed CODE"
//   plant.exe openwrite PATH       CreateFileW for writing, sharing all: "opened" or "failed CODE"
//   plant.exe ansivalue KEY NAME   the value as RegQueryValueExA gives it, as hex of its bytes up
//                                  to the first zero ("-" for none), or "failed CODE"
//
// Paths and keys come as arguments in Unicode; each command prints one answer and exits 0, or
// prints "error TEXT" and exits 1.
#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>
#include <string>

namespace {

const wchar_t kLinkValue[] = L"SymbolicLinkValue";

void PrintUtf8(const std::wstring &text) {
    int n = WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, nullptr, 0, nullptr, nullptr);
    std::string out(n, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), -1, &out[0], n, nullptr, nullptr);
    std::printf("%s\n", out.c_str());
}

int Fail(const wchar_t *what, DWORD code) {
    wchar_t line[128];
    swprintf(line, 128, L"error %ls %lu", what, static_cast<unsigned long>(code));
    PrintUtf8(line);
    return 1;
}

std::string Hex(const char *bytes) {
    if (!*bytes)
        return "-";
    std::string out;
    for (const unsigned char *b = reinterpret_cast<const unsigned char *>(bytes); *b; ++b) {
        char two[3];
        std::snprintf(two, sizeof two, "%02x", *b);
        out += two;
    }
    return out;
}

// The ANSI form of a Unicode path, as the remover would have built it; false when it has none.
bool Ansi(const std::wstring &wide, std::string *out) {
    BOOL lossy = FALSE;
    int n = WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, nullptr, 0, nullptr, &lossy);
    if (n <= 0 || lossy)
        return false;
    out->assign(n, '\0');
    WideCharToMultiByte(CP_ACP, 0, wide.c_str(), -1, &(*out)[0], n, nullptr, nullptr);
    out->resize(n - 1);
    return true;
}

int List(const std::wstring &folder) {
    std::string pattern;
    if (!Ansi(folder + L"\\*.*", &pattern))
        return Fail(L"path", 0);
    WIN32_FIND_DATAA entry;
    HANDLE search = FindFirstFileA(pattern.c_str(), &entry);
    if (search == INVALID_HANDLE_VALUE)
        return Fail(L"list", GetLastError());
    do {
        std::printf("%s %s %lx\n", Hex(entry.cFileName).c_str(),
                    Hex(entry.cAlternateFileName).c_str(),
                    static_cast<unsigned long>(entry.dwFileAttributes));
    } while (FindNextFileA(search, &entry));
    FindClose(search);
    return 0;
}

// Splits HKCU\... or HKLM\... into its hive and subkey.
bool SplitKey(const std::wstring &key, HKEY *hive, std::wstring *subkey) {
    size_t slash = key.find(L'\\');
    std::wstring root = key.substr(0, slash);
    if (_wcsicmp(root.c_str(), L"HKCU") == 0)
        *hive = HKEY_CURRENT_USER;
    else if (_wcsicmp(root.c_str(), L"HKLM") == 0)
        *hive = HKEY_LOCAL_MACHINE;
    else
        return false;
    *subkey = slash == std::wstring::npos ? std::wstring() : key.substr(slash + 1);
    return true;
}

// The kernel's name of a key, which a link's target must be: \Registry\Machine\... or
// \Registry\User\SID\...
bool KernelKeyName(const std::wstring &key, std::wstring *out) {
    HKEY hive;
    std::wstring subkey;
    if (!SplitKey(key, &hive, &subkey))
        return false;
    if (hive == HKEY_LOCAL_MACHINE) {
        *out = L"\\Registry\\Machine\\" + subkey;
        return true;
    }
    HANDLE token;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    BYTE buffer[256];
    DWORD size = 0;
    BOOL got = GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size);
    CloseHandle(token);
    wchar_t *sid = nullptr;
    if (!got || !ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER *>(buffer)->User.Sid, &sid))
        return false;
    *out = std::wstring(L"\\Registry\\User\\") + sid + L"\\" + subkey;
    LocalFree(sid);
    return true;
}

int RegLink(const std::wstring &key, const std::wstring &target) {
    HKEY hive;
    std::wstring subkey, name;
    if (!SplitKey(key, &hive, &subkey) || !KernelKeyName(target, &name))
        return Fail(L"key", 0);
    HKEY link;
    LONG result = RegCreateKeyExW(hive, subkey.c_str(), 0, nullptr, REG_OPTION_CREATE_LINK,
                                  KEY_ALL_ACCESS | KEY_CREATE_LINK, nullptr, &link, nullptr);
    if (result != ERROR_SUCCESS) {
        std::printf("failed %ld\n", static_cast<long>(result));
        return 0;
    }
    // The target's name without a terminator, as the kernel expects it.
    result =
        RegSetValueExW(link, kLinkValue, 0, REG_LINK, reinterpret_cast<const BYTE *>(name.data()),
                       static_cast<DWORD>(name.size() * sizeof(wchar_t)));
    RegCloseKey(link);
    if (result != ERROR_SUCCESS) {
        std::printf("failed %ld\n", static_cast<long>(result));
        return 0;
    }
    std::printf("created\n");
    return 0;
}

int RegKind(const std::wstring &key) {
    HKEY hive;
    std::wstring subkey;
    if (!SplitKey(key, &hive, &subkey))
        return Fail(L"key", 0);
    HKEY opened;
    if (RegOpenKeyExW(hive, subkey.c_str(), REG_OPTION_OPEN_LINK, KEY_QUERY_VALUE, &opened) !=
        ERROR_SUCCESS) {
        std::printf("missing\n");
        return 0;
    }
    wchar_t target[512] = {0};
    DWORD type = 0, size = sizeof target - sizeof(wchar_t);
    LONG result = RegQueryValueExW(opened, kLinkValue, nullptr, &type,
                                   reinterpret_cast<BYTE *>(target), &size);
    RegCloseKey(opened);
    if (result == ERROR_SUCCESS && type == REG_LINK)
        PrintUtf8(std::wstring(L"link ") + target);
    else
        std::printf("key\n");
    return 0;
}

int Short(const std::wstring &path) {
    wchar_t shortPath[MAX_PATH];
    DWORD length = GetShortPathNameW(path.c_str(), shortPath, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) {
        std::printf("failed %lu\n", static_cast<unsigned long>(GetLastError()));
        return 0;
    }
    PrintUtf8(shortPath);
    return 0;
}

int AnsiValue(const std::wstring &key, const std::wstring &value) {
    HKEY hive;
    std::wstring subkey;
    std::string ansiKey, ansiValue;
    if (!SplitKey(key, &hive, &subkey) || !Ansi(subkey, &ansiKey) || !Ansi(value, &ansiValue))
        return Fail(L"key", 0);
    char data[MAX_PATH + 1] = {0};
    DWORD size = MAX_PATH;
    LONG result =
        RegGetValueA(hive, ansiKey.c_str(), ansiValue.c_str(), RRF_RT_ANY, nullptr, data, &size);
    if (result != ERROR_SUCCESS) {
        std::printf("failed %ld\n", static_cast<long>(result));
        return 0;
    }
    std::printf("%s\n", Hex(data).c_str());
    return 0;
}

} // namespace

int wmain(int argc, wchar_t **argv) {
    std::wstring command = argc > 1 ? argv[1] : L"";
    if (command == L"list" && argc == 3)
        return List(argv[2]);
    if (command == L"attrib" && argc == 3) {
        DWORD attributes = GetFileAttributesW(argv[2]);
        if (attributes == INVALID_FILE_ATTRIBUTES)
            std::printf("missing\n");
        else
            std::printf("%lx\n", static_cast<unsigned long>(attributes));
        return 0;
    }
    if (command == L"setattrib" && argc == 4) {
        DWORD attributes = wcstoul(argv[3], nullptr, 16);
        if (!SetFileAttributesW(argv[2], attributes))
            return Fail(L"setattrib", GetLastError());
        std::printf("set\n");
        return 0;
    }
    if (command == L"reglink" && argc == 4)
        return RegLink(argv[2], argv[3]);
    if (command == L"regkind" && argc == 3)
        return RegKind(argv[2]);
    if (command == L"delete" && argc == 3) {
        if (DeleteFileW(argv[2]))
            std::printf("deleted\n");
        else
            std::printf("failed %lu\n", static_cast<unsigned long>(GetLastError()));
        return 0;
    }
    if (command == L"openwrite" && argc == 3) {
        HANDLE file = CreateFileW(argv[2], GENERIC_WRITE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, 0, nullptr);
        if (file == INVALID_HANDLE_VALUE) {
            std::printf("failed %lu\n", static_cast<unsigned long>(GetLastError()));
        } else {
            CloseHandle(file);
            std::printf("opened\n");
        }
        return 0;
    }
    if (command == L"short" && argc == 3)
        return Short(argv[2]);
    if (command == L"ansivalue" && argc == 4)
        return AnsiValue(argv[2], argv[3]);
    return Fail(L"usage", 0);
}
