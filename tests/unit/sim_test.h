// The base of every unit test: a fresh simulated machine, and after the test, proof that the
// code left it clean (tests/clean_machine.h says what that takes).
#pragma once

#include "platform/sim/sim.h"
#include "tests/clean_machine.h"

#include <gtest/gtest.h>

class SimTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::Reset(); }
    void TearDown() override { EXPECT_EQ(WhatIsNotClean(), std::vector<std::string>()); }
};
