// I, the one instruction that waits for the user: it reads a number at the keyboard.
#pragma once

#include "io/context.h"

namespace zabo {

// I: asks for a number at the keyboard and pushes it.
void instruction_input(Context& ctx);

}  // namespace zabo
