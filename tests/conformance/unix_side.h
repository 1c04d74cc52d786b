// The scratch folder as seen from the Linux side of the Wine prefix: entries that no Win32 call
// can make (symbolic links, immutable entries, Unix modes), and a second process that renames.
#pragma once

#include "scratch.h"

#include <string>

class UnixScratch : public Scratch {
  protected:
    // Undoes every immutable flag and mode, then removes what Win32 cannot see (dangling links).
    void TearDown() override;

    // Paths are relative to the scratch folder, written with "\\" as elsewhere in the cases.
    // A symbolic link whose Unix target is `target`, written with "/", relative to the link's own
    // folder or absolute from "$(pwd)" (the scratch folder's Unix path).
    void UnixLink(const std::string &link, const std::string &target);
    void UnixRename(const std::string &from, const std::string &to);
    void UnixRemove(const std::string &relative); // a file or a link, never a link's target
    void UnixImmutable(const std::string &relative);
    void UnixMode(const std::string &relative, const char *mode);
    bool UnixIsLink(const std::string &relative);
    bool UnixIsDanglingLink(const std::string &relative);
    bool UnixIsPlainFile(const std::string &relative);
    // Whether this Wine runs as root, which alone can make entries immutable (chattr +i); the
    // permission bits stop nothing then.
    bool UnixRoot();

  private:
    // Runs a POSIX shell script in the scratch folder; true when it exits with status 0.
    bool Unix(const std::string &script);
};

// MoveFileA(from, to) run by a second process (this test program started again); returns 0 when
// it succeeded, else the error code it failed with.
DWORD MoveFileByOtherProcess(const std::string &from, const std::string &to);
