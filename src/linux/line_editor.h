// The line editor at a terminal: keys that edit, history and completion.
#pragma once

#include <string>
#include <string_view>

#include "linux/linux_console.h"

namespace zabo {

// Starts the editor on the terminal of standard input and output, reading through in; false
// when this build has no editor or the terminal cannot take it.
bool line_editor_start(InputState& in);
// Whether this build was made with a line editor.
bool line_editor_built_in();
// The names Tab completes at the prompt, and the comments shown beside them when it lists them.
void line_editor_set_names(NameSource names, NameSource comments, const void* data);
// Edits one line after the prompt (terminal bytes, escape sequences between two \1 bytes), with
// right beside it at the right edge of the window when it is not empty (the same form).
// Returns 1 with the line in UTF-8 and its line feed, kEndOfInput, or kInterrupted: the typed
// text is dropped and the cursor is left at its end.
int line_editor_read(const std::string& prompt, const std::string& right, LineKind kind,
                     std::string& line);
// A prompt in the form the editor draws right: an escape sequence counts for no column only
// when a character follows it, and two sequences side by side must be one. Sequences that come
// together are joined; those at the very end go before the last character when the prompt has
// others (they undo them), and are left out otherwise (the terminal has them in force).
std::string prompt_for_editor(std::string_view prompt);
// The right-hand text from machine bytes, dimmed when colour is wanted, control bytes shown in
// caret form.
std::string line_editor_status(std::string_view machine_text, bool colour);
// Characters as a terminal may show them, in UTF-8: control characters in caret form (ESC as
// ^[), the C1 controls as '?', so that no name or text can drive the terminal.
std::string visible_utf8(std::wstring_view text);
// The editor lives as long as the process: ending it at exit would only give memory back to a
// process that is going away (and libedit keeps some of it anyway).

}  // namespace zabo
