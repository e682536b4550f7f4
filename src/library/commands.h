// The file instructions L, P, S and H, which the stepper calls through its outward interface.
#pragma once

#include "io/context.h"
#include "machine/outward.h"

namespace zabo {

void library_save(Context& ctx, const char* name);

}  // namespace zabo
