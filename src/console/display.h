// The two listings: both stacks on one line, and the phrase table.
#pragma once

#include "machine/context.h"

namespace zabo {

void show_stacks(Context& ctx);
void phrase_list(Context& ctx);

}  // namespace zabo
