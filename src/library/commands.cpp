#include "library/commands.h"

namespace zabo {

void command_load_library(Context&, Position&) {}
void command_load_program(Context&, Position&) {}
void command_save(Context&) {}
void command_help(Context&) {}
void library_save(Context&, const char*) {}

}  // namespace zabo
