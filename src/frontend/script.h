// Scripts: the lines of a file or of the command line run as if typed at the prompt, without
// the banner and without prompts.
#pragma once

#include <cstdint>
#include <string_view>

#include "io/context.h"
#include "machine/machine.h"

namespace zabo {

enum class ScriptEnd { kEndOfText, kQuit, kInterrupted };

// Runs a text in the machine's bytes line by line. A line longer than a typed line is taken in
// pieces, as the prompt would take it. Ends at the end of the text, at a quit, or as soon as
// an interrupt has arrived (after its message).
ScriptEnd run_script(Context& ctx, std::string_view text, int64_t guard_limit = kEndlessLoopLimit);

// The text without its first line when that starts with "#!", so executable scripts run.
std::string_view script_without_interpreter_line(std::string_view text);

}  // namespace zabo
