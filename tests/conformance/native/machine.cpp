// Natively, the cases run against a fresh simulated machine.
#include "platform/sim/sim.h"

#include <gtest/gtest.h>

namespace {

class FreshMachine : public ::testing::Environment {
  public:
    void SetUp() override { sim::Reset(); }
};

const auto *registered = ::testing::AddGlobalTestEnvironment(new FreshMachine);

} // namespace
