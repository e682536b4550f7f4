// The file instructions L, P, S and H.
#pragma once

#include "machine/context.h"
#include "machine/machine.h"

namespace zabo {

void command_load_library(Context& ctx, Position& cursor);  // L
void command_load_program(Context& ctx, Position& cursor);  // P
void command_save(Context& ctx);                            // S
void command_help(Context& ctx);                            // H
void library_save(Context& ctx, const char* name);

}  // namespace zabo
