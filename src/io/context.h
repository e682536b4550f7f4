// The records one interpreter works on. Each has a single owner (the program's main, or a
// test) that hands them to every operation by reference.
#pragma once

namespace zabo {

struct Machine;
struct PhraseTable;
struct ColourState;
struct RanmarState;
class Platform;

struct Context {
  Machine& machine;
  PhraseTable& phrases;
  ColourState& colours;
  RanmarState& ranmar;
  Platform& platform;
};

}  // namespace zabo
