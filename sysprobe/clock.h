// The processor clock line: the power service's rated clock, or a measurement of our own.
#pragma once

#include "platform/win32.h"

typedef void (*WaitCallback)(DWORD ms);

int MeasureProcessorMhz();
int MeasureTscMhz(DWORD count, DWORD ms, int threadPriority, DWORD priorityClass);
ULONGLONG CountCycles(WaitCallback wait, DWORD ms);
void SpinWaitMs(DWORD ms);
void SpinWaitBaseline(DWORD ms);
