// Natively, the desktop's other programs are the simulation's test side.
#include "../desktop_side.h"

#include "platform/sim/sim.h"

ShellElsewhere::ShellElsewhere() {
    sim::SetShell(sim::kUserAccount);
    started_ = true;
}

ShellElsewhere::~ShellElsewhere() {
    sim::SetShell("", sim::ShellAccess::kNoShell);
}

void StartRunningImage(const std::string &path) {
    sim::MakeFile(path, FILE_ATTRIBUTE_ARCHIVE, "MZ");
    sim::MakeRunningImage(path);
}

void EndRunningImage(const std::string &path) {
    sim::EndRunningImage(sim::Widen(path));
}
