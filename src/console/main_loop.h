// The read-run loop: banner, prompt, definitions, runs, guard, trace and time report.
#pragma once

#include "machine/context.h"

namespace zabo {

inline constexpr const char* kBanner = "ZABO++ 1.0.10\n\n";

// Runs cycles until the input ends or a line quits; returns the exit status.
int main_loop(Context& ctx);

}  // namespace zabo
