// Instructions too long for the stepper's dispatch.
#pragma once

#include "io/context.h"

namespace zabo {

// I: asks for a number at the keyboard and pushes it.
void instruction_input(Context& ctx);

}  // namespace zabo
