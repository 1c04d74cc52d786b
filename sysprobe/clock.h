// The processor clock line: the power service's rated clock, or a measurement of our own.
#pragma once

#include "platform/win32.h"

// A wait of ms milliseconds, whose time-stamp cycles CountCycles counts.
typedef void (*WaitCallback)(DWORD ms);

// The processor line's figure in MHz: the power service's rated clock of the first processor,
// or, when the service is missing or fails, the mean of a few of MeasureTscMhz's.
int MeasureProcessorMhz();
// The time-stamp counter's rate in MHz over count spins of ms milliseconds, at the given thread
// priority and priority class (each put back after): the cycles over the time the performance
// counter saw pass, or without a counter over the nominal time, less a spin's preparation.
// 0 without a time-stamp counter or for no spin.
int MeasureTscMhz(DWORD count, DWORD ms, int threadPriority, DWORD priorityClass);
// The time-stamp cycles spent in the wait, and in counts the performance-counter time that
// the same span covered (0 without a counter).
ULONGLONG CountCycles(WaitCallback wait, DWORD ms, LONGLONG *counts);
// Spins on the performance counter for ms milliseconds; nothing without a counter.
void SpinWaitMs(DWORD ms);
// SpinWaitMs's preparation and a read of the counter without the wait: its overhead.
void SpinWaitBaseline(DWORD ms);
