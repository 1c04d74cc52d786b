// Win32's reading of a path, as the oracle takes it: devices, plain components, case folding
// and normalisation.
#pragma once

#include "world.h"

#include <string>

namespace worlds {

const int kPathLimit = 259; // characters of a path, terminator not counted

// A device name (CON, NUL, COM1, lpt1.txt...), whatever follows its first dot.
bool IsDevice(const Name &name);
// One plain component that Win32 takes as it is written.
bool IsPlain(const Name &name);

// Win32's reading of a path: separators, "." and "..", trailing dots and spaces; folded.
// Sets *device when a component names a device.
std::string NormalPath(const std::string &ansi, bool *device);
std::string FoldAnsi(const std::string &text);

} // namespace worlds
