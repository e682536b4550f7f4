// The library text parser: phrase definitions out of a typed line or a library file.
#pragma once

#include <cstdint>

#include "io/context.h"
#include "machine/text_scan.h"  // name_starts_at, shared with the stepper

namespace zabo {

// 1 when the text holds as many '(' as ')', else the message and 0.
int32_t parens_balanced(Context& ctx, const char* text);
// Stores every complete definition before the first section mark; returns how many. typed
// marks them as typed at the prompt and not saved yet; otherwise (a library) the mark goes.
int32_t parse_definitions(Context& ctx, const char* text, bool typed = false);
// The comment that may follow the '.' of a definition, with its quotes, into out[80].
void read_comment(const char* text, char* out);

// Where the body scan of a definition stands at the end of a stored body. A whole body ends with
// the '.' that ended its definition; a body cut at its limit may end inside a string or inside
// groups, and is read back the same only when these are closed and a '.' follows.
struct BodyEnd {
  bool complete;        // the scan ends on the body's own '.'
  bool in_string;       // a string is open
  int32_t open_groups;  // groups still open
};
BodyEnd body_end(const char* body);

}  // namespace zabo
