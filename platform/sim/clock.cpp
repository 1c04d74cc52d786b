// The simulated clock: virtual milliseconds that Sleep advances at once, so pauses cost no
// real time and can be counted.
//
// Leaves out: time that passes on its own (the program's work takes none), and the timer tick:
// a pause lasts exactly what was asked, where real systems round it up to their 10-16 ms tick,
// and Sleep(0) gives nothing up.
#include "platform/sim/internal.h"

namespace sim {
namespace {

DWORD now = 0;
std::vector<DWORD> sleeps;

} // namespace

void ResetClock() {
    now = 0;
    sleeps.clear();
}

DWORD Now() {
    return now;
}
const std::vector<DWORD> &Sleeps() {
    return sleeps;
}

void AdvanceClock(DWORD milliseconds) {
    now += milliseconds;
}

} // namespace sim

using namespace sim;

DWORD WINAPI GetTickCount() {
    LogCall("GetTickCount");
    return now;
}

void WINAPI Sleep(DWORD milliseconds) {
    LogCall("Sleep", std::to_string(milliseconds));
    sleeps.push_back(milliseconds);
    now += milliseconds;
}
