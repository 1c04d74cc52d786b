// The scratch folder as seen from the Linux side of the Wine prefix: entries that no Win32 call
// can make (symbolic links, immutable entries, Unix modes), and a second process that renames.
#pragma once

#include "scratch.h"

#include <string>

class UnixScratch : public Scratch {
  protected:
    // Undoes every immutable flag and mode, then removes what Win32 cannot see (dangling links).
    void TearDown() override;

    // Runs a POSIX shell script in the scratch folder; true when it exits with status 0.
    bool Unix(const std::string &script);
    // Whether this Wine runs as root, which alone can make entries immutable (chattr +i); the
    // permission bits stop nothing then.
    bool UnixRoot() { return Unix("test \"$(id -u)\" = 0"); }
    // A symbolic link at `link` (relative to the scratch folder) whose Unix target is `target`,
    // written with "/", relative to the link's own folder, or absolute from "$(pwd)" (the scratch
    // folder's Unix path).
    void UnixLink(const std::string &link, const std::string &target);
    void UnixImmutable(const std::string &relative);
    void UnixMode(const std::string &relative, const char *mode);
};

// MoveFileA(from, to) run by a second process (this test program started again); returns 0 when
// it succeeded, else the error code it failed with.
DWORD MoveFileByOtherProcess(const std::string &from, const std::string &to);
