// The read-run loop: banner, prompt, definitions, runs, guard, trace and time report.
#pragma once

#include <cstdint>

#include "io/context.h"
#include "machine/machine.h"
#include "version.h"

namespace zabo {

inline constexpr const char* kBanner = ZABO_PRODUCT "\n\n";

// Runs cycles until the input ends or a line quits; returns the exit status. A line stops with
// the endless-loop report once it has run more than guard_limit instructions. The banner is
// left out when the user asked for a quiet start.
int main_loop(Context& ctx, int64_t guard_limit = kEndlessLoopLimit, bool show_banner = true);

}  // namespace zabo
