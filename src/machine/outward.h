// The calls the stepper makes to the layers above it. They are declared here, at the bottom,
// and defined by the layer that owns the work (the library's file commands and phrase list),
// so the machine never includes what is built on top of it. They are plain calls: these
// instructions are rare, and the hot path stays free of indirection.
#pragma once

#include "io/context.h"
#include "machine/machine.h"

namespace zabo {

void command_load_library(Context& ctx, Position& cursor);  // L
void command_load_program(Context& ctx, Position& cursor);  // P
void command_save(Context& ctx);                            // S
void command_help(Context& ctx);                            // H
void phrase_list(Context& ctx);                             // F

}  // namespace zabo
