// Natively, the cases run against a fresh simulated machine, whose desktop is Wine's: without a
// shell window.
#include "platform/sim/sim.h"

#include <gtest/gtest.h>

namespace {

class FreshMachine : public ::testing::Environment {
  public:
    void SetUp() override {
        sim::Reset();
        sim::SetShell("", sim::ShellAccess::kNoShell);
    }
};

const auto *registered = ::testing::AddGlobalTestEnvironment(new FreshMachine);

} // namespace
