// What the fuzzing targets share: reading platform answers from the input, and the checks that
// hold after every input (nothing left open, locked or allocated, no rule of Windows broken).
#pragma once

#include "platform/sim/sim.h"
#include "tests/clean_machine.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

// An invariant that failed: libFuzzer keeps the input that made it fail.
#define REQUIRE(condition)                                                                         \
    do {                                                                                           \
        if (!(condition)) {                                                                        \
            std::fprintf(stderr, "%s:%d: invariant failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                          \
        }                                                                                          \
    } while (0)

// A value that is usually one of the interesting ones, sometimes any at all.
template <typename T> T Pick(FuzzedDataProvider &in, const std::vector<T> &interesting) {
    if (!interesting.empty() && in.ConsumeIntegralInRange<int>(0, 3) != 0) {
        return interesting[in.ConsumeIntegralInRange<size_t>(0, interesting.size() - 1)];
    }
    return in.ConsumeIntegral<T>();
}

inline std::string Bytes(FuzzedDataProvider &in, size_t most) {
    return in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(0, most));
}

inline std::string PickText(FuzzedDataProvider &in, const std::vector<std::string> &interesting) {
    if (in.ConsumeIntegralInRange<int>(0, 3) != 0) {
        return interesting[in.ConsumeIntegralInRange<size_t>(0, interesting.size() - 1)];
    }
    return Bytes(in, 300);
}

// A registry value as the system may hold it: any type, any bytes, any size.
inline void SetAnyValue(FuzzedDataProvider &in, HKEY hive, const std::string &key,
                        const std::string &value) {
    DWORD type = Pick<DWORD>(in, {REG_NONE, REG_SZ, REG_EXPAND_SZ, REG_BINARY, REG_DWORD});
    sim::SetRegValue(hive, key, value, type, Bytes(in, 600));
}

// After each input: the machine left clean (tests/clean_machine.h), or what is not, printed.
inline void RequireClean() {
    std::vector<std::string> unclean = WhatIsNotClean();
    for (const std::string &line : unclean) {
        std::fprintf(stderr, "not clean: %s\n", line.c_str());
    }
    REQUIRE(unclean.empty());
}

// A subkey name of any bytes but the path separator, 1 to 300 of them.
inline std::string KeyName(FuzzedDataProvider &in) {
    std::string name = in.ConsumeBytesAsString(in.ConsumeIntegralInRange<size_t>(1, 300));
    if (name.empty()) {
        name = "k";
    }
    for (char &c : name) {
        if (c == '\\') {
            c = '/';
        }
    }
    return name;
}
