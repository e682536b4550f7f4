// The records one interpreter works on. Each has a single owner (the program's main, or a
// test) that hands them to every operation by reference.
#pragma once

namespace zabo {

struct Machine;
struct PhraseTable;
struct ColourState;
struct RanmarState;
class Platform;

// What S writes. Libraries are in the ANSI page unless the user asks for UTF-8.
enum class FileEncoding { kAnsi, kUtf8 };

// The user's choices for the whole run, set by the program's main.
struct Settings {
  FileEncoding save_encoding = FileEncoding::kAnsi;
  // A script runs: an interrupt during a read ends it as the end of input would (io/input.h).
  bool interrupt_ends_reads = false;
};

struct Context {
  Machine& machine;
  PhraseTable& phrases;
  ColourState& colours;
  RanmarState& ranmar;
  Platform& platform;
  Settings settings{};
};

}  // namespace zabo
