// The time-stamp counter on a real processor.
#include "platform/machine.h"

namespace {

const DWORD kEflagsId = 0x00200000;        // writable only where the CPUID instruction exists
const DWORD kCpuidFeatureTsc = 0x00000010; // EDX bit 4 of CPUID leaf 1

bool HasCpuid() {
    DWORD before, after;
    asm volatile("pushfl\n\t"
                 "popl %0\n\t"
                 "movl %0, %1\n\t"
                 "xorl %2, %1\n\t"
                 "pushl %1\n\t"
                 "popfl\n\t"
                 "pushfl\n\t"
                 "popl %1\n\t"
                 "pushl %0\n\t"
                 "popfl"
                 : "=&r"(before), "=&r"(after)
                 : "i"(kEflagsId)
                 : "cc");
    return ((before ^ after) & kEflagsId) != 0;
}

} // namespace

bool HasTimeStampCounter() {
    if (!HasCpuid()) {
        return false; // 386 and early 486 processors
    }
    DWORD eax = 0, ebx, ecx, edx;
    asm volatile("cpuid" : "+a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx));
    if (eax < 1) {
        return false;
    }
    eax = 1;
    asm volatile("cpuid" : "+a"(eax), "=b"(ebx), "=c"(ecx), "=d"(edx));
    return (edx & kCpuidFeatureTsc) != 0;
}

void ReadTimeStampCounter(DWORD *high, DWORD *low) {
    DWORD h, l;
    asm volatile("rdtsc" : "=a"(l), "=d"(h));
    *high = h;
    *low = l;
}
