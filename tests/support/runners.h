// The three runners of a line, for tests that check the two with shortcuts against the byte
// stepper without them, and a fixture that runs a suite's tests once on each.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <ostream>
#include <string>

#include "machine/stepper.h"
#include "world.h"

namespace zabo::testing {

struct Runner {
  const char* name;
  const char* id;  // for test names
  RunEnd (*run)(Context&, Position&, int64_t);
};

inline constexpr std::array<Runner, 3> kRunners = {{
    {"the decoded form", "decoded", machine_run},
    {"the byte stepper with its caches", "bytes", machine_run_bytes},
    {"the byte stepper alone", "reference", machine_run_reference},
}};

// A suite whose every test runs once on each runner: World::run uses the test's runner, so a
// table of lines checks all three copies of the instructions, not only the one machine_run
// takes.
class EveryRunner : public ::testing::TestWithParam<Runner> {
 protected:
  void SetUp() override { world_runner = GetParam().run; }
  void TearDown() override { world_runner = machine_run; }
};

inline void PrintTo(const Runner& runner, std::ostream* out) {
  *out << runner.name;
}

inline std::string runner_id(const ::testing::TestParamInfo<Runner>& info) {
  return info.param.id;
}

}  // namespace zabo::testing

// Declares suite as one of those suites; its tests are written with TEST_P.
#define ZABO_ON_EVERY_RUNNER(suite)                                                            \
  ZABO_ALSO_ON_EVERY_RUNNER(suite);                                                            \
  INSTANTIATE_TEST_SUITE_P(EveryRunner, suite, ::testing::ValuesIn(::zabo::testing::kRunners), \
                           ::zabo::testing::runner_id)
// The same suite, for the tests of it that stand in another file.
#define ZABO_ALSO_ON_EVERY_RUNNER(suite) \
  class suite : public ::zabo::testing::EveryRunner {}
