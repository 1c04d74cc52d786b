// The base of every unit test: a fresh simulated machine, and after the test, proof that the
// code closed every key, search and handle it opened, freed every block, and broke no rule.
#pragma once

#include "platform/sim/sim.h"

#include <gtest/gtest.h>

class SimTest : public ::testing::Test {
  protected:
    void SetUp() override { sim::Reset(); }
    void TearDown() override {
        EXPECT_EQ(sim::Faults(), std::vector<std::string>());
        EXPECT_EQ(sim::OpenRegKeys(), 0) << "registry keys left open";
        EXPECT_EQ(sim::OpenFindHandles(), 0) << "searches left open";
        EXPECT_EQ(sim::OpenFileHandles(), 0) << "file or folder handles left open";
        EXPECT_EQ(sim::LiveHeapBlocks(), 0) << "heap blocks never freed";
    }
};
