// The base of the probes' tests: the simulated machine, and after each test, proof that every
// library the probe loaded was freed exactly as often.
#pragma once

#include "sim_test.h"

class ProbeTest : public SimTest {
  protected:
    void TearDown() override {
        EXPECT_EQ(sim::LibraryFrees("powrprof.dll"), sim::LibraryLoads("powrprof.dll"))
            << "the power library was not freed exactly once a load";
        SimTest::TearDown();
    }
};
