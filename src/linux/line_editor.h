// The line editor at a terminal: keys that edit, history and completion.
#pragma once

#include <string>

#include "linux/linux_console.h"

namespace zabo {

// Starts the editor on the terminal of standard input and output, reading through in; false
// when this build has no editor or the terminal cannot take it.
bool line_editor_start(InputState& in);
// Whether this build was made with a line editor.
bool line_editor_built_in();
void line_editor_set_names(NameSource source, const void* data);
// Edits one line after the prompt (terminal bytes, escape sequences between two \1 bytes).
// Returns 1 with the line in UTF-8 and its line feed, kEndOfInput, or kInterrupted: the typed
// text is dropped and the cursor is left at its end.
int line_editor_read(const std::string& prompt, LineKind kind, std::string& line);
// The editor lives as long as the process: ending it at exit would only give memory back to a
// process that is going away (and libedit keeps some of it anyway).

}  // namespace zabo
