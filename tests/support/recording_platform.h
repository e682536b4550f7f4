// The one stand-in of the platform for the unit tests, the fuzz targets and the benchmarks: it
// feeds scripted standard input, keeps everything the system shows (or only counts it), and
// scripts the clocks and the interrupts.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/colour.h"
#include "io/interrupt.h"
#include "platform/platform.h"

namespace zabo::testing {

class RecordingPlatform : public Platform {
 public:
  std::string output;
  bool keep_output = true;          // false: only count what is written (fuzzing, benchmarks)
  std::size_t written = 0;          // bytes written in all
  std::vector<int32_t> attributes;  // every attribute applied, in order
  std::vector<std::pair<std::size_t, int32_t>> attribute_marks;  // (output offset, attribute)
  std::string title;
  std::string input;  // the whole of standard input
  std::size_t input_pos = 0;
  int interrupt_next_reads = 0;  // that many reads are interrupted by SIGINT first
  // With a limit, reads beyond it (in all, or past the end of the input) are ended as a user
  // would end them, with Ctrl-C, and find the end of the input: a fuzzed program that loads
  // itself again would otherwise run for ever on the file questions' defaults.
  int max_reads = 0;
  int max_reads_past_end = 0;
  int reads = 0;
  int reads_past_end = 0;
  // With a limit, output beyond it ends the session the same way: a fuzzed session that shows
  // a deep stack at every step prints for minutes under the sanitizers, and output that size
  // teaches nothing more.
  std::size_t max_written = 0;
  bool flooded = false;
  uint32_t tick = 0;
  std::deque<int64_t> seconds;  // successive wall-clock readings; the last one repeats
  bool install_ok = true;
  int installs = 0;
  std::string data_dir = ".";
  bool exited = false;
  int exit_status = -1;
  int window_rows = 0;  // a window of that size when above 0; a pipe otherwise
  int window_columns = 80;
  std::vector<bool> single_keys_calls;
  bool terminal = false;              // a user at a terminal answers (Ctrl-D is a key there)
  int status_columns = 0;             // the room for the stacks beside the prompt, 0 for none
  std::vector<std::string> statuses;  // every summary given to a prompt

  void write(std::string_view bytes) override {
    written += bytes.size();
    if (keep_output) output.append(bytes);
    if (max_written != 0 && written > max_written && !flooded) {
      flooded = true;
      on_interrupt(kSigInt);
    }
  }
  void apply_attribute(int32_t attribute) override {
    if (!keep_output) return;
    attributes.push_back(attribute);
    attribute_marks.emplace_back(output.size(), attribute);
  }
  void set_title(std::string_view t) override { title = t; }
  int read_line(char* buffer, int limit) override {
    if (interrupted()) return kInterrupted;
    if (!read_allowed()) return kEndOfInput;
    if (input_pos >= input.size()) return kEndOfInput;
    int n = 0;
    while (n < limit - 1 && input_pos < input.size()) {
      char c = input[input_pos++];
      buffer[n++] = c;
      if (c == '\n') break;
    }
    buffer[n] = 0;
    return n;
  }
  int read_key() override {
    if (interrupted()) return kInterrupted;
    if (!read_allowed()) return kEndOfInput;
    if (input_pos >= input.size()) return kEndOfInput;
    return static_cast<unsigned char>(input[input_pos++]);
  }
  // Ctrl-C while a read waits, as many times as the test asked.
  bool interrupted() {
    if (interrupt_next_reads == 0) return false;
    --interrupt_next_reads;
    on_interrupt(kSigInt);
    return true;
  }
  bool read_allowed() {
    if (flooded) return false;
    if (max_reads == 0) return true;
    ++reads;
    if (input_pos >= input.size()) ++reads_past_end;
    if (reads <= max_reads && reads_past_end <= max_reads_past_end) return true;
    on_interrupt(kSigInt);
    return false;
  }
  void give_input(std::string_view text) {
    input = text;
    input_pos = 0;
  }
  bool window_size(int& rows, int& columns) override {
    rows = window_rows;
    columns = window_columns;
    return window_rows > 0;
  }
  void single_keys(bool on) override { single_keys_calls.push_back(on); }
  bool at_terminal() override { return terminal; }
  int status_width() override { return status_columns; }
  void set_status(std::string_view text) override { statuses.emplace_back(text); }
  void erase_line() override {
    if (keep_output) output += "<erase>";
  }
  uint32_t tick_count() override { return tick; }
  int64_t wall_seconds() override {
    if (seconds.empty()) return 0;
    int64_t s = seconds.front();
    if (seconds.size() > 1) seconds.pop_front();
    return s;
  }
  bool install_interrupt_handler(int) override {
    ++installs;
    return install_ok;
  }
  std::string data_directory() override { return data_dir; }
  void exit_program(int status) override {
    exited = true;
    exit_status = status;
  }

  // The attribute in force when the byte at offset was written (initial before any change).
  int32_t colour_at(std::size_t offset, int32_t initial = kColourYellow) const {
    int32_t colour = initial;
    for (auto& [at, attribute] : attribute_marks) {
      if (at > offset) break;
      colour = attribute;
    }
    return colour;
  }
  void clear() {
    output.clear();
    attributes.clear();
    attribute_marks.clear();
  }
};

}  // namespace zabo::testing
