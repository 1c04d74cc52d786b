// The remover's promises as a property over generated worlds, run by RapidCheck inside
// GoogleTest; the classes come from WORLDS_CLASSES.
#include "generator.h"
#include "sim_world.h"

#include <gtest/gtest.h>
#include <rapidcheck/gtest.h>

namespace rc {
template <> struct Arbitrary<worlds::World> {
    static Gen<worlds::World> arbitrary() {
        return worlds::GenWorld(worlds::ClassesFromEnvironment() & worlds::SimClasses());
    }
};
} // namespace rc

RC_GTEST_PROP(Worlds, EngineKeepsItsPromises, (const worlds::World &world)) {
    std::vector<std::string> broken = worlds::RunWorld(world);
    std::string report;
    for (const std::string &line : broken) {
        report += line + "\n";
    }
    RC_ASSERT(report == std::string());
}
