// The Linux side of the scratch folder under Wine: Wine starts a Unix program (here /bin/sh)
// when CreateProcess names one, in the Unix folder of the current folder it is given.
#include "unix_side.h"

#include <cstring>

namespace {

const char kMoveSwitch[] = "--conformance-move|";
const char kDoneMarker[] = ".unix_done";

// When this program is started as the second process: rename, exit with the result.
struct SecondProcess {
    SecondProcess() {
        const char *command = GetCommandLineA();
        const char *found = std::strstr(command, kMoveSwitch);
        if (found == nullptr) {
            return;
        }
        std::string rest = found + sizeof kMoveSwitch - 1;
        rest = rest.substr(0, rest.find('"'));
        size_t bar = rest.find('|');
        std::string from = rest.substr(0, bar), to = rest.substr(bar + 1);
        ExitProcess(MoveFileA(from.c_str(), to.c_str()) ? 0 : GetLastError());
    }
} second_process;

std::wstring Wide(const std::string &text) {
    wchar_t wide[4096];
    int length = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide, 4096);
    return length > 0 ? std::wstring(wide) : std::wstring();
}

} // namespace

DWORD MoveFileByOtherProcess(const std::string &from, const std::string &to) {
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string command = std::string("\"") + self + "\" \"" + kMoveSwitch + from + "|" + to + "\"";
    STARTUPINFOA startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process)) {
        ADD_FAILURE() << "cannot start the second process: " << GetLastError();
        return ~0u;
    }
    if (WaitForSingleObject(process.hProcess, 30000) != WAIT_OBJECT_0) {
        ADD_FAILURE() << "the second process did not end";
        TerminateProcess(process.hProcess, 1);
        WaitForSingleObject(process.hProcess, 5000);
    }
    DWORD code = ~0u;
    GetExitCodeProcess(process.hProcess, &code);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return code;
}

bool UnixScratch::Unix(const std::string &script) {
    // The handle Wine gives for a Unix process cannot be waited on: the script leaves its exit
    // status in a marker file, renamed into place once written.
    std::string full = "(" + script + "); echo $? > .unix_tmp; mv .unix_tmp " + kDoneMarker;
    std::string command = "/bin/sh -c \"";
    for (char c : full) {
        command += c == '"' ? std::string("\\\"") : std::string(1, c);
    }
    command += "\"";
    std::wstring wide = Wide(command), folder = Wide(root_);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(L"Z:\\bin\\sh", &wide[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.c_str(), &startup, &process)) {
        ADD_FAILURE() << "cannot start /bin/sh: " << GetLastError();
        return false;
    }
    CloseHandle(process.hThread);
    const std::string marker = root_ + kDoneMarker;
    for (int i = 0; i < 1000; ++i) {
        HANDLE file =
            CreateFileA(marker.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            char status[16] = {};
            DWORD read = 0;
            ReadFile(file, status, sizeof status - 1, &read, nullptr);
            CloseHandle(file);
            CloseHandle(process.hProcess);
            DeleteFileA(marker.c_str());
            return std::strcmp(status, "0\n") == 0;
        }
        Sleep(10);
    }
    ADD_FAILURE() << "the script did not finish: " << script;
    TerminateProcess(process.hProcess, 1);
    CloseHandle(process.hProcess);
    return false;
}

namespace {

// A relative path quoted for the shell, with "/" for "\\".
std::string Quoted(const std::string &relative) {
    std::string path = "'";
    for (char c : relative) {
        path += c == '\\' ? '/' : c;
    }
    return path + "'";
}

} // namespace

void UnixScratch::UnixLink(const std::string &link, const std::string &target) {
    EXPECT_TRUE(Unix("ln -s \"" + target + "\" " + Quoted(link))) << link;
}

void UnixScratch::UnixRename(const std::string &from, const std::string &to) {
    EXPECT_TRUE(Unix("mv " + Quoted(from) + " " + Quoted(to))) << from;
}

void UnixScratch::UnixRemove(const std::string &relative) {
    EXPECT_TRUE(Unix("rm " + Quoted(relative))) << relative;
}

void UnixScratch::UnixImmutable(const std::string &relative) {
    EXPECT_TRUE(Unix("chattr +i " + Quoted(relative))) << relative;
}

void UnixScratch::UnixMode(const std::string &relative, const char *mode) {
    EXPECT_TRUE(Unix(std::string("chmod ") + mode + " " + Quoted(relative))) << relative;
}

bool UnixScratch::UnixIsLink(const std::string &relative) {
    return Unix("test -L " + Quoted(relative));
}

bool UnixScratch::UnixIsDanglingLink(const std::string &relative) {
    return Unix("test -L " + Quoted(relative) + " && ! test -e " + Quoted(relative));
}

bool UnixScratch::UnixIsPlainFile(const std::string &relative) {
    return Unix("test -f " + Quoted(relative) + " && ! test -L " + Quoted(relative));
}

bool UnixScratch::UnixRoot() {
    return Unix("test \"$(id -u)\" = 0");
}

void UnixScratch::TearDown() {
    Unix("chattr -R -i . 2>/dev/null; chmod -R u+rwX .; find . -mindepth 1 -delete");
    Scratch::TearDown();
}
