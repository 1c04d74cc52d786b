// The simulated libraries: loading by name, module handles, entry points, and a count of the
// loads and frees of each library.
//
// Leaves out: loading from a file (a library is what a test defines, and only the last component
// of the name given counts), exports by ordinal, and DllMain.
#include "platform/sim/internal.h"
#include "platform/sim/names.h"

#include <map>
#include <memory>

namespace sim {
namespace {

const uintptr_t kProgramModule = 0x00400000;
const uintptr_t kFirstLibrary = 0x10000000;
const uintptr_t kLibraryStride = 0x00100000;

struct Library {
    std::string file;
    bool loadedAtStart = false;
    int references = 0; // LoadLibraryA references not yet freed
    int loads = 0;
    int frees = 0;
    HMODULE handle = nullptr;
    std::map<std::string, FARPROC> entryPoints; // by name, exactly as spelled
    // Those that only some systems have: whether the system now simulated is one.
    std::map<std::string, bool (*)()> presentWhere;
};

std::vector<std::unique_ptr<Library>> libraries;
uintptr_t nextHandle = kFirstLibrary;

// The file name LoadLibraryA and GetModuleHandleA look for: the last path component, with
// ".dll" added when it has no extension (a trailing dot means "no extension").
std::string ModuleFile(const std::string &name) {
    std::string file = name;
    size_t slash = file.find_last_of("\\/");
    if (slash != std::string::npos) {
        file = file.substr(slash + 1);
    }
    if (!file.empty() && file.back() == '.') {
        file.pop_back();
    } else if (file.find('.') == std::string::npos) {
        file += ".dll";
    }
    return file;
}

Library *FindByFile(const std::string &file) {
    for (auto &library : libraries) {
        if (SameName(library->file, file)) {
            return library.get();
        }
    }
    return nullptr;
}

Library *FindByHandle(HMODULE handle) {
    for (auto &library : libraries) {
        if (library->handle == handle) {
            return library.get();
        }
    }
    return nullptr;
}

// The NT family's native layer is in every process there, and the 95 family has none.
bool IsLoaded(const Library &library) {
    if (SameName(library.file, "ntdll.dll") && !IsNtVersion()) {
        return false;
    }
    return library.loadedAtStart || library.references > 0;
}

// A library the test names must exist; a missing one is the test's mistake.
Library *Named(const std::string &file) {
    Library *library = FindByFile(file);
    if (library == nullptr) {
        Fault("a test named a library that is not defined: " + file);
    }
    return library;
}

} // namespace

void ResetLibraries() {
    libraries.clear();
    nextHandle = kFirstLibrary;
    // The system's modules, loaded with every program, in which the other parts put the entry
    // points looked up at run time.
    for (const char *module : {"kernel32.dll", "ntdll.dll", "advapi32.dll", "user32.dll"}) {
        DefineLibrary(module, true);
    }
}

void DefineLibrary(const std::string &file, bool loadedAtStart) {
    Library *library = FindByFile(file);
    if (library == nullptr) {
        libraries.push_back(std::make_unique<Library>());
        library = libraries.back().get();
        library->file = file;
        library->handle = reinterpret_cast<HMODULE>(nextHandle);
        nextHandle += kLibraryStride;
    }
    library->loadedAtStart = loadedAtStart;
}

void RemoveLibrary(const std::string &file) {
    for (auto it = libraries.begin(); it != libraries.end(); ++it) {
        if (SameName((*it)->file, file)) {
            libraries.erase(it);
            return;
        }
    }
    Fault("a test removed a library that is not defined: " + file);
}

void DefineEntryPoint(const std::string &file, const std::string &name, FARPROC function) {
    Library *library = Named(file);
    if (library != nullptr) {
        library->entryPoints[name] = function;
        library->presentWhere.erase(name);
    }
}

void DefineEntryPointWhere(const std::string &file, const std::string &name, FARPROC function,
                           bool (*present)()) {
    Library *library = Named(file);
    if (library != nullptr) {
        library->entryPoints[name] = function;
        library->presentWhere[name] = present;
    }
}

void RemoveEntryPoint(const std::string &file, const std::string &name) {
    Library *library = Named(file);
    if (library != nullptr) {
        library->entryPoints.erase(name);
    }
}

int LibraryLoads(const std::string &file) {
    Library *library = FindByFile(file);
    return library == nullptr ? 0 : library->loads;
}

int LibraryFrees(const std::string &file) {
    Library *library = FindByFile(file);
    return library == nullptr ? 0 : library->frees;
}

} // namespace sim

using namespace sim;

HMODULE WINAPI LoadLibraryA(LPCSTR name) {
    LogCall("LoadLibraryA", Quote(name));
    Library *library = name == nullptr ? nullptr : FindByFile(ModuleFile(name));
    if (library == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    ++library->references;
    ++library->loads;
    return library->handle;
}

BOOL WINAPI FreeLibrary(HMODULE handle) {
    Library *library = FindByHandle(handle);
    LogCall("FreeLibrary",
            library == nullptr ? Hex(reinterpret_cast<uintptr_t>(handle)) : library->file);
    if (library == nullptr || library->references == 0) {
        Fault("FreeLibrary of a library that this program did not load");
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    --library->references;
    ++library->frees;
    return TRUE;
}

HMODULE WINAPI GetModuleHandleA(LPCSTR name) {
    LogCall("GetModuleHandleA", Quote(name));
    if (name == nullptr) {
        return reinterpret_cast<HMODULE>(kProgramModule);
    }
    Library *library = FindByFile(ModuleFile(name));
    if (library == nullptr || !IsLoaded(*library)) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    return library->handle;
}

FARPROC WINAPI GetProcAddress(HMODULE handle, LPCSTR name) {
    Library *library = FindByHandle(handle);
    // A name whose pointer fits in 16 bits is an ordinal, which no library here exports.
    bool byName = reinterpret_cast<uintptr_t>(name) > 0xFFFF;
    LogCall("GetProcAddress",
            (library == nullptr ? Hex(reinterpret_cast<uintptr_t>(handle)) : library->file) + " " +
                (byName ? Quote(name) : Hex(reinterpret_cast<uintptr_t>(name))));
    if (library == nullptr || !IsLoaded(*library)) {
        Fault("GetProcAddress on a library that is not loaded");
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    if (!byName) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    auto found = library->entryPoints.find(name);
    auto where = library->presentWhere.find(name);
    bool absentHere = where != library->presentWhere.end() && !where->second();
    if (found == library->entryPoints.end() || absentHere) {
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    return found->second;
}
