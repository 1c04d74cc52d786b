// The simulated registry's Win32 entry points: opening, creating, closing and deleting keys
// (through ntdll's NtDeleteKey too), reading and writing values (text wide or rendered through the
// code page), enumerating subkeys.
//
// Leaves out: access checks (a handle opened for reading may write and delete); class names and
// last-write times (none, and zero); options of RegCreateKeyEx other than REG_OPTION_CREATE_LINK
// (no volatile keys); RegQueryInfoKeyA counts the longest value name and data as the ANSI calls
// read them, not as stored in UTF-16; the wide calls' key and value names are read through the
// code page (only a value's data is kept in UTF-16). RegDeleteKeyA follows each family's rule: NT's
// deletes only a key without subkeys, the 95 family's takes them with it.
//
// Where Wine and Windows answer differently (the table at the top of files.cpp, continued):
//
// clang-format off
//
// R1. NtDeleteKey on a key that still has subkeys
//     Wine     STATUS_ACCESS_DENIED. DeleteThroughHandle.OpenKeyIsDeletedThroughItsHandle
//     Windows  STATUS_CANNOT_DELETE: "ZwDeleteKey function (wdm.h)", Return value, and Remarks:
//              "ensure that all the keys and values under the given key have been deleted".
//              WindowsAnswers.KeyWithSubkeysIsNotDeletedThroughItsHandle
// R2. NtDeleteKey on a handle whose key is already deleted (by this handle or by name)
//     Wine     STATUS_SUCCESS, and nothing happens. DeleteThroughHandle.OpenKeyIsDeletedThrough-
//              ItsHandle, DeleteThroughHandle.LinkGoesAloneAndAReplacedKeyTakesNothingWithIt
//     Windows  STATUS_KEY_DELETED: "ZwDeleteKey function (wdm.h)", Remarks: the call makes "all
//              other handles to the deleted key" invalid; "NTSTATUS Values", STATUS_KEY_DELETED:
//              "Illegal operation attempted on a registry key that has already been deleted".
//              WindowsAnswers.KeyWithSubkeysIsNotDeletedThroughItsHandle
//
// clang-format on
#include "platform/sim/registry_keys.h"
#include "platform/sim/codepage.h"
#include "platform/sim/names.h"

#include <algorithm>
#include <cstring>

using namespace sim;
using namespace sim::reg;

namespace {

// Logs the call; the error FailCall scripted for it is answered where the system would fail.
LONG Enter(const char *name, const std::string &args, HKEY hive, const std::string &path,
           const std::string &second = std::string(), std::vector<DWORD> numbers = {}) {
    return static_cast<LONG>(EnterCall({name, args, KeyName(hive, path), second, numbers}));
}

bool IsText(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// The size protocol of both value reads: without a buffer the size alone, into one too small
// ERROR_MORE_DATA and the size, else the data.
LONG AnswerData(const std::string &data, LPBYTE buffer, LPDWORD size) {
    DWORD needed = static_cast<DWORD>(data.size());
    if (size == nullptr) {
        return ERROR_SUCCESS;
    }
    if (buffer == nullptr) {
        *size = needed;
        return ERROR_SUCCESS;
    }
    if (*size < needed) {
        *size = needed;
        return ERROR_MORE_DATA;
    }
    std::memcpy(buffer, data.data(), needed);
    *size = needed;
    return ERROR_SUCCESS;
}

// One call on an open key, as every entry point takes it: the handle resolved to the hive and
// path it opened (joined with the subkey the call names, if any) and its access, for the log.
struct KeyCall {
    HKEY hive = nullptr;
    std::string base; // the handle's own path
    std::string path; // with the subkey joined
    REGSAM access = 0;
    bool valid = false;
};

KeyCall ResolveCall(HKEY key, const std::string &subKey = std::string()) {
    KeyCall call;
    call.valid = Resolve(key, &call.hive, &call.base, &call.access);
    call.path = JoinPath(call.base, subKey);
    return call;
}

// The way into every entry point on a key: the call logged, then its early answers in the order
// the system gives them: a handle that is no open key, the arguments' own fault (argumentsError,
// ERROR_SUCCESS when none), the failure FailCall scripted, a key deleted since it was opened.
// ERROR_SUCCESS with the key's node to go on.
LONG EnterKeyCall(HKEY key, const KeyCall &call, const char *name, const std::string &args,
                  Key **node, const std::string &second = std::string(),
                  std::vector<DWORD> numbers = {}, LONG argumentsError = ERROR_SUCCESS) {
    LONG failure = Enter(name, args, call.hive, call.path, second, std::move(numbers));
    if (!call.valid) {
        return ERROR_INVALID_HANDLE;
    }
    if (argumentsError != ERROR_SUCCESS) {
        return argumentsError;
    }
    if (failure != ERROR_SUCCESS) {
        return failure;
    }
    *node = NodeOf(key);
    return *node == nullptr ? ERROR_KEY_DELETED : ERROR_SUCCESS;
}

// What RegCreateKeyExA and RegCreateKeyExW do once the call is in: the key below the very key
// the handle opened (start), made when missing (as a link when asked).
LONG CreateBelow(Key *start, HKEY hive, const std::string &path, const std::string &sub,
                 DWORD options, REGSAM access, PHKEY result, LPDWORD disposition) {
    std::vector<std::string> parts = SplitPath(sub);
    if (start == users.get() && (parts.empty() || UserHive(parts[0], false) == nullptr)) {
        return ERROR_ACCESS_DENIED; // a hive is loaded, never made by a program
    }
    bool existed = FindFrom(hive, start, sub, false) != nullptr;
    Key *made = FindFrom(hive, start, sub, true);
    if (!existed && (options & REG_OPTION_CREATE_LINK) != 0) {
        made->isLink = true; // its target comes with its SymbolicLinkValue
    }
    if (disposition != nullptr) {
        *disposition = existed ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    }
    *result = NewHandle(hive, path, made, access);
    return ERROR_SUCCESS;
}

} // namespace

LONG WINAPI RegOpenKeyExA(HKEY key, LPCSTR subKey, DWORD options, REGSAM access, PHKEY result) {
    std::string sub = subKey == nullptr ? "" : subKey;
    KeyCall call = ResolveCall(key, sub);
    Key *start;
    LONG early = EnterKeyCall(key, call, "RegOpenKeyExA",
                              KeyName(call.hive, call.path) + " " +
                                  (options != 0 ? Hex(options) + " " : "") + Hex(access),
                              &start, "", {options, static_cast<DWORD>(access)});
    if (early != ERROR_SUCCESS) {
        return early;
    }
    // Below the very key the handle opened, not whatever now has its path.
    HKEY realHive;
    std::string realPath;
    Key *found = LocateFrom(call.hive, start, call.base, sub, (options & REG_OPTION_OPEN_LINK) == 0,
                            &realHive, &realPath);
    if (found == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    *result = NewHandle(realHive, realPath, found, access);
    return ERROR_SUCCESS;
}

LONG WINAPI RegCreateKeyExA(HKEY key, LPCSTR subKey, DWORD, LPSTR, DWORD, REGSAM access,
                            LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    std::string sub = subKey == nullptr ? "" : subKey;
    KeyCall call = ResolveCall(key, sub);
    Key *start;
    LONG early = EnterKeyCall(key, call, "RegCreateKeyExA",
                              HiveName(call.hive) + "\\" + call.path + " " + Hex(access), &start);
    if (early != ERROR_SUCCESS) {
        return early;
    }
    // The ANSI call's options are not read: no link is made through it.
    return CreateBelow(start, call.hive, call.path, sub, 0, access, result, disposition);
}

namespace {

std::string Narrowed(LPCWSTR text) {
    std::u16string wide;
    for (; text != nullptr && *text != 0; ++text) {
        wide += static_cast<char16_t>(*text);
    }
    return NarrowAnsi(wide);
}

// A link's target as the native registry names it: \Registry\Machine\... or
// \Registry\User\<account>\...; false for anything else. The program's own hive is reached as
// HKEY_CURRENT_USER, any other account's below HKEY_USERS (where an unloaded one leads nowhere).
bool ParseLinkTarget(const std::string &target, HKEY *hive, std::string *path) {
    const std::string machine = "\\registry\\machine\\", user = "\\registry\\user\\";
    std::string folded = FoldName(target);
    if (folded.compare(0, machine.size(), FoldName(machine)) == 0) {
        *hive = HKEY_LOCAL_MACHINE;
        *path = target.substr(machine.size());
        return true;
    }
    if (folded.compare(0, user.size(), FoldName(user)) == 0) {
        size_t afterUser = target.find('\\', user.size());
        std::string account = target.substr(user.size(), afterUser - user.size());
        std::string rest = afterUser == std::string::npos ? "" : target.substr(afterUser + 1);
        if (SameName(account, currentUser->name)) {
            *hive = HKEY_CURRENT_USER;
            *path = rest;
        } else {
            *hive = HKEY_USERS;
            *path = JoinPath(account, rest);
        }
        return true;
    }
    return false;
}

} // namespace

LONG WINAPI RegCreateKeyExW(HKEY key, LPCWSTR subKey, DWORD, LPWSTR, DWORD options, REGSAM access,
                            LPSECURITY_ATTRIBUTES, PHKEY result, LPDWORD disposition) {
    std::string sub = Narrowed(subKey);
    KeyCall call = ResolveCall(key, sub);
    Key *start;
    LONG early = EnterKeyCall(
        key, call, "RegCreateKeyExW",
        HiveName(call.hive) + "\\" + call.path + " " + Hex(options) + " " + Hex(access), &start);
    if (early != ERROR_SUCCESS) {
        return early;
    }
    return CreateBelow(start, call.hive, call.path, sub, options, access, result, disposition);
}

LONG WINAPI RegSetValueExW(HKEY key, LPCWSTR valueName, DWORD, DWORD type, const BYTE *data,
                           DWORD size) {
    std::string name = Narrowed(valueName);
    Key *node;
    LONG early =
        EnterKeyCall(key, ResolveCall(key), "RegSetValueExW", Quote(name.c_str()), &node, name);
    if (early != ERROR_SUCCESS) {
        return early;
    }
    std::string bytes(reinterpret_cast<const char *>(data), size);
    if (node->isLink && type == REG_LINK && SameName(name, "SymbolicLinkValue")) {
        // The caller's wide characters, whatever their width here.
        std::string target;
        for (size_t i = 0; i + sizeof(WCHAR) <= bytes.size(); i += sizeof(WCHAR)) {
            target += bytes[i];
        }
        ParseLinkTarget(target, &node->targetHive, &node->targetPath);
    } else if (IsText(type)) {
        // Text is kept in UTF-16, as given.
        std::u16string wide;
        for (size_t i = 0; i + sizeof(WCHAR) <= bytes.size(); i += sizeof(WCHAR)) {
            WCHAR unit;
            std::memcpy(&unit, bytes.data() + i, sizeof unit);
            wide += static_cast<char16_t>(unit);
        }
        StoreWideValue(node, name, type, wide);
        return ERROR_SUCCESS;
    }
    StoreValue(node, name, type, bytes);
    return ERROR_SUCCESS;
}

LONG WINAPI RegCloseKey(HKEY key) {
    LogCall("RegCloseKey");
    if (Root(key) != nullptr) {
        return ERROR_SUCCESS;
    }
    auto found = handles.find(reinterpret_cast<uintptr_t>(key));
    if (found == handles.end()) {
        Fault("RegCloseKey on a key that is not open");
        return ERROR_INVALID_HANDLE;
    }
    handles.erase(found);
    return ERROR_SUCCESS;
}

namespace {

// What both value reads begin with: the call logged, its arguments checked, the value found
// (its type given back); ERROR_SUCCESS with the value, or what the call answers.
LONG FindQueriedValue(const char *call, HKEY key, const std::string &name,
                      const std::string &quoted, LPDWORD reserved, LPDWORD type, LPBYTE buffer,
                      LPDWORD size, Value **found) {
    bool wrongArguments = reserved != nullptr || (buffer != nullptr && size == nullptr);
    Key *node;
    LONG early =
        EnterKeyCall(key, ResolveCall(key), call,
                     quoted + " " + (size == nullptr ? "(null)" : std::to_string(*size)), &node,
                     name, {}, wrongArguments ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS);
    if (early != ERROR_SUCCESS) {
        return early;
    }
    *found = FindValue(node, name);
    if (*found == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (type != nullptr) {
        *type = (*found)->type;
    }
    return ERROR_SUCCESS;
}

} // namespace

LONG WINAPI RegQueryValueExA(HKEY key, LPCSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE buffer, LPDWORD size) {
    std::string name = valueName == nullptr ? "" : valueName;
    Value *value;
    LONG found = FindQueriedValue("RegQueryValueExA", key, name, Quote(valueName), reserved, type,
                                  buffer, size, &value);
    if (found != ERROR_SUCCESS) {
        return found;
    }
    // Text read through the ANSI call always comes with its terminator, even when it was
    // stored without one; a text stored in UTF-16 comes rendered through the code page, and
    // sized as rendered.
    std::string data = value->data;
    bool text = value->type == REG_SZ || value->type == REG_EXPAND_SZ;
    if (text && (data.empty() || data.back() != '\0')) {
        data += '\0';
    }
    return AnswerData(data, buffer, size);
}

LONG WINAPI RegQueryValueExW(HKEY key, LPCWSTR valueName, LPDWORD reserved, LPDWORD type,
                             LPBYTE buffer, LPDWORD size) {
    std::string name = Narrowed(valueName);
    Value *value;
    LONG found = FindQueriedValue("RegQueryValueExW", key, name, Quote(name.c_str()), reserved,
                                  type, buffer, size, &value);
    if (found != ERROR_SUCCESS) {
        return found;
    }
    if (!IsText(value->type)) {
        return AnswerData(value->data, buffer, size);
    }
    // The units as stored (an ANSI text widened through the code page), terminator or not, in
    // the caller's wide characters.
    std::u16string units = value->isWide ? value->wide : WidenAnsi(value->data);
    std::string data;
    for (char16_t unit : units) {
        WCHAR wide = static_cast<WCHAR>(unit);
        data.append(reinterpret_cast<const char *>(&wide), sizeof wide);
    }
    return AnswerData(data, buffer, size);
}

LONG WINAPI RegSetValueExA(HKEY key, LPCSTR valueName, DWORD, DWORD type, const BYTE *data,
                           DWORD size) {
    Key *node;
    LONG early = EnterKeyCall(key, ResolveCall(key), "RegSetValueExA", Quote(valueName), &node,
                              valueName == nullptr ? "" : valueName);
    if (early != ERROR_SUCCESS) {
        return early;
    }
    StoreValue(node, valueName == nullptr ? "" : valueName, type,
               std::string(reinterpret_cast<const char *>(data), size));
    return ERROR_SUCCESS;
}

LONG WINAPI RegQueryInfoKeyA(HKEY key, LPSTR, LPDWORD, LPDWORD reserved, LPDWORD subKeys,
                             LPDWORD maxSubKeyLength, LPDWORD maxClassLength, LPDWORD values,
                             LPDWORD maxValueNameLength, LPDWORD maxValueLength,
                             LPDWORD securityLength, PFILETIME lastWrite) {
    KeyCall call = ResolveCall(key);
    Key *node;
    LONG early =
        EnterKeyCall(key, call, "RegQueryInfoKeyA", KeyName(call.hive, call.path), &node, "", {},
                     reserved != nullptr ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS);
    if (early != ERROR_SUCCESS) {
        return early;
    }
    DWORD longestName = 0;
    for (auto &sub : node->subkeys) {
        longestName = std::max<DWORD>(longestName, Utf16Units(sub->name)); // in UTF-16 units
    }
    DWORD longestValueName = 0;
    DWORD longestValue = 0;
    for (Value &value : node->values) {
        longestValueName = std::max<DWORD>(longestValueName, static_cast<DWORD>(value.name.size()));
        longestValue = std::max<DWORD>(longestValue, static_cast<DWORD>(value.data.size()));
    }
    if (subKeys != nullptr) {
        *subKeys = static_cast<DWORD>(node->subkeys.size());
    }
    if (maxSubKeyLength != nullptr) {
        *maxSubKeyLength = longestName;
    }
    if (maxClassLength != nullptr) {
        *maxClassLength = 0;
    }
    if (values != nullptr) {
        *values = static_cast<DWORD>(node->values.size());
    }
    if (maxValueNameLength != nullptr) {
        *maxValueNameLength = longestValueName;
    }
    if (maxValueLength != nullptr) {
        *maxValueLength = longestValue;
    }
    if (securityLength != nullptr) {
        *securityLength = 0;
    }
    if (lastWrite != nullptr) {
        lastWrite->dwLowDateTime = 0;
        lastWrite->dwHighDateTime = 0;
    }
    return ERROR_SUCCESS;
}

LONG WINAPI RegEnumKeyExA(HKEY key, DWORD index, LPSTR name, LPDWORD nameLength, LPDWORD reserved,
                          LPSTR, LPDWORD, PFILETIME lastWrite) {
    bool wrongArguments = reserved != nullptr || name == nullptr || nameLength == nullptr;
    Key *node;
    LONG early =
        EnterKeyCall(key, ResolveCall(key), "RegEnumKeyExA",
                     std::to_string(index) + " " +
                         (nameLength == nullptr ? "(null)" : std::to_string(*nameLength)),
                     &node, std::to_string(index),
                     nameLength == nullptr ? std::vector<DWORD>{} : std::vector<DWORD>{*nameLength},
                     wrongArguments ? ERROR_INVALID_PARAMETER : ERROR_SUCCESS);
    if (early != ERROR_SUCCESS) {
        return early;
    }
    std::vector<Key *> ordered = Ordered(node);
    if (index >= ordered.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const std::string &subName = ordered[index]->name;
    // The length counts characters and must leave room for the terminator.
    if (subName.size() >= *nameLength) {
        return ERROR_MORE_DATA;
    }
    std::memcpy(name, subName.c_str(), subName.size() + 1);
    *nameLength = static_cast<DWORD>(subName.size());
    if (lastWrite != nullptr) {
        lastWrite->dwLowDateTime = 0;
        lastWrite->dwHighDateTime = 0;
    }
    return ERROR_SUCCESS;
}

LONG WINAPI RegDeleteKeyA(HKEY key, LPCSTR subKey) {
    std::string sub = subKey == nullptr ? "" : subKey;
    KeyCall call = ResolveCall(key, sub);
    Key *start;
    LONG early = EnterKeyCall(key, call, "RegDeleteKeyA", KeyName(call.hive, call.path), &start);
    if (early != ERROR_SUCCESS) {
        return early;
    }
    // The key is opened as any key is: a link leads to its target, which is what goes; with no
    // subkey named, the key of the handle itself goes, a link opened as itself included.
    HKEY hive;
    std::string path;
    Key *node = LocateFrom(call.hive, start, call.base, sub, !sub.empty(), &hive, &path);
    if (node == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (IsHive(node)) {
        return ERROR_ACCESS_DENIED;
    }
    // The NT family deletes only a key without subkeys; the 95 family takes them all with it.
    if (!node->subkeys.empty() && IsNtVersion()) {
        return ERROR_ACCESS_DENIED;
    }
    Unlink(node);
    return ERROR_SUCCESS;
}

namespace {

const NTSTATUS kStatusSuccess = 0;
const NTSTATUS kStatusAccessDenied = static_cast<NTSTATUS>(0xC0000022);
const NTSTATUS kStatusInvalidHandle = static_cast<NTSTATUS>(0xC0000008);
const NTSTATUS kStatusCannotDelete = static_cast<NTSTATUS>(0xC0000121);
const NTSTATUS kStatusKeyDeleted = static_cast<NTSTATUS>(0xC000017C);

// ntdll's NtDeleteKey: the very key the handle opened goes, a link opened as itself included,
// whatever now has its name; rows R1 and R2 at the top of this file. Its way in is its own: it
// takes no hive's root and answers in NTSTATUS, a deleted key as each platform does.
NTSTATUS WINAPI NtDeleteKeySim(HANDLE handle) {
    HKEY key = static_cast<HKEY>(handle);
    HKEY hive = key;
    std::string path;
    REGSAM access = 0;
    bool valid = Root(key) == nullptr && Resolve(key, &hive, &path, &access);
    LONG failure = Enter("NtDeleteKey", KeyName(hive, path), hive, path);
    if (!valid) {
        return kStatusInvalidHandle;
    }
    if (failure != ERROR_SUCCESS) {
        return failure;
    }
    Key *node = NodeOf(key);
    bool windows = CurrentPlatform() == Platform::kWindows;
    if (node == nullptr) {
        return windows ? kStatusKeyDeleted : kStatusSuccess;
    }
    if ((access & DELETE) == 0 || IsHive(node)) {
        return kStatusAccessDenied;
    }
    if (!node->subkeys.empty()) {
        return windows ? kStatusCannotDelete : kStatusAccessDenied;
    }
    Unlink(node);
    return kStatusSuccess;
}

} // namespace

FARPROC sim::reg::NtDeleteKeyEntry() {
    return reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&NtDeleteKeySim));
}
