// The one seam between the interpreter and the world outside it. Everything the system reads
// from or shows to the user, and every clock it looks at, goes through a Platform: the Linux
// console in the real program, a recording stand-in in the tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace zabo {

// Results of the reads besides a count of bytes or a key code.
inline constexpr int kEndOfInput = -1;
// A signal arrived while the read waited; nothing is lost, the caller reports it and reads again.
inline constexpr int kInterrupted = -2;
// A question left by the user at a terminal (Ctrl-C or Ctrl-D while it waits): no answer.
inline constexpr int kCancelled = -4;

// The key code read_key gives for Esc, alone or as the start of a longer key's sequence.
inline constexpr int kEscapeKey = 27;

// What a line read is for: a terminal's line editor keeps history and completes by it.
enum class LineKind {
  kPlain,     // an answer with no history and no completion (a number for I)
  kCommand,   // a line typed at the prompt: kept in the history, phrase names complete
  kFileName,  // a file-name question: file names complete
};

// The names the line editor completes at the prompt: the one at index, or an empty view once
// index is past the last. Given by the program's main, so the platform knows no phrase table.
using NameSource = std::string_view (*)(const void* source, int index);

inline constexpr int kSigInt = 2;
// Stands for the console break signal; on Linux it is Ctrl-\ (SIGQUIT).
inline constexpr int kSigBreak = 21;

class Platform {
 public:
  virtual ~Platform() = default;

  // Output, in the machine's own bytes (code page 850); the platform converts for its device.
  virtual void write(std::string_view bytes) = 0;
  // Applies a console text attribute to what is written from now on.
  virtual void apply_attribute(int32_t attribute) = 0;
  virtual void set_title(std::string_view title) = 0;

  // fgets: reads at most limit - 1 bytes, stopping after a line feed, and NUL-terminates.
  // Returns the number of bytes stored (at least 1), kEndOfInput or kInterrupted.
  virtual int read_line(char* buffer, int limit) = 0;
  // One key, unechoed; kEndOfInput or kInterrupted otherwise.
  virtual int read_key() = 0;
  // The same read as read_line, told what the line is for; a terminal edits the line there.
  virtual int read_edited_line(char* buffer, int limit, LineKind kind) {
    (void)kind;
    return read_line(buffer, limit);
  }

  // The rows and columns of the window the output goes to; false when it is no window to page
  // by (a pipe, a file, a terminal that takes no escape sequences).
  virtual bool window_size(int& rows, int& columns) {
    (void)rows;
    (void)columns;
    return false;
  }
  // From on to off, keys are read one at a time and nothing typed is echoed, so that a key
  // sent before read_key waits is not shown either (a pager's whole run).
  virtual void single_keys(bool on) { (void)on; }
  // Takes the cursor back to the start of its row and clears the row (a window only).
  virtual void erase_line() {}

  // Whether a user at a terminal answers: Ctrl-C or Ctrl-D there leaves a question, and
  // Ctrl-D at the prompt is a key that can be pressed again rather than the end of a file.
  virtual bool at_terminal() { return false; }
  // The interrupts that arrived so far have been reported: a read that starts now waits for a
  // new one.
  virtual void forget_interrupts() {}
  // The columns a summary of the stacks beside the prompt may take, 0 when none is shown (no
  // terminal, a narrow window, turned off); set_status gives the next prompt its summary, in
  // the machine's bytes.
  virtual int status_width() { return 0; }
  virtual void set_status(std::string_view text) { (void)text; }
  // A line typed at the prompt has run: a platform that shows the machine beside the session
  // (the page's panel) shows it now.
  virtual void line_done() {}

  // Milliseconds of a monotonic clock, wrapping at 2^32.
  virtual uint32_t tick_count() = 0;
  virtual int64_t wall_seconds() = 0;

  // Arms the interrupt handler for a signal number (kSigInt or kSigBreak); false when that fails.
  virtual bool install_interrupt_handler(int signal_number) = 0;

  // Where the shipped help and standard library live ("c:\zabo" of the search path).
  virtual std::string data_directory() = 0;

  // Ends the program: pending output is flushed and the terminal's own colours come back.
  // The test stand-in records the status and returns; callers then wind down.
  virtual void exit_program(int status) = 0;
};

}  // namespace zabo
