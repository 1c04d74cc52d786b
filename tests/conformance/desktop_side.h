// What other programs on the desktop do that the cases' own Win32 calls cannot: a shell whose
// window is the desktop's shell window, and a running program whose image is a file of the
// scratch folder. Under Wine, this test program started again and a copy of it mapped as an
// image; natively, the simulation's test side.
#pragma once

#include "scratch.h"

#include <string>

// Wine's own desktop sets no shell window, so GetShellWindow gives null; natively the cases'
// machine is set up the same way. While a ShellElsewhere lives, another process of the same
// account has made its window the desktop's shell window.
class ShellElsewhere {
  public:
    ShellElsewhere();
    ~ShellElsewhere();
    ShellElsewhere(const ShellElsewhere &) = delete;
    ShellElsewhere &operator=(const ShellElsewhere &) = delete;
    bool Started() const { return started_; }

  private:
    bool started_ = false;
    HANDLE process_ = nullptr;
    HANDLE quit_ = nullptr;
};

// The file at the path (made here) is the image of a running program until EndRunningImage.
void StartRunningImage(const std::string &path);
void EndRunningImage(const std::string &path);
