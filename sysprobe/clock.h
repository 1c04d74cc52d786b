// The processor clock line: the power service's rated clock, or a measurement of our own.
#pragma once

#include "platform/win32.h"

typedef void (*WaitCallback)(DWORD ms);

int MeasureProcessorMhz();
int MeasureTscMhz(DWORD count, DWORD ms, int threadPriority, DWORD priorityClass);
// The time-stamp cycles spent in the wait, and in counts the performance-counter time that
// the same span covered (0 without a counter).
ULONGLONG CountCycles(WaitCallback wait, DWORD ms, LONGLONG *counts);
void SpinWaitMs(DWORD ms);
void SpinWaitBaseline(DWORD ms);
