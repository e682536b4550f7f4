// The three runners of a line, for tests that check the two with shortcuts against the byte
// stepper without them.
#pragma once

#include <array>

#include "machine/stepper.h"

namespace zabo::testing {

struct Runner {
  const char* name;
  RunEnd (*run)(Context&, Position&, int64_t);
};

inline constexpr std::array<Runner, 3> kRunners = {{
    {"the decoded form", machine_run},
    {"the byte stepper with its caches", machine_run_bytes},
    {"the byte stepper alone", machine_run_reference},
}};

}  // namespace zabo::testing
