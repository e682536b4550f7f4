// A platform that keeps everything the system shows and feeds it scripted input, so that a test
// can assert exact output and every colour applied.
#pragma once

#include <cstring>
#include <deque>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "io/colour.h"
#include "io/context.h"
#include "io/interrupt.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "machine/stepper.h"
#include "platform/platform.h"
#include "random/ranmar.h"
#include "scripted_input.h"

namespace zabo::testing {

class RecordingPlatform : public Platform {
 public:
  std::string output;
  std::vector<int32_t> attributes;  // every attribute applied, in order
  std::vector<std::pair<std::size_t, int32_t>> attribute_marks;  // (output offset, attribute)
  std::string title;
  std::string input;  // the whole of standard input
  std::size_t input_pos = 0;
  int interrupt_next_reads = 0;  // that many reads are interrupted by SIGINT first
  uint32_t tick = 0;
  std::deque<int64_t> seconds;  // successive wall-clock readings; the last one repeats
  bool install_ok = true;
  int installs = 0;
  std::string data_dir = ".";
  bool exited = false;
  int exit_status = -1;

  void write(std::string_view bytes) override { output.append(bytes); }
  void apply_attribute(int32_t attribute) override {
    attributes.push_back(attribute);
    attribute_marks.emplace_back(output.size(), attribute);
  }
  void set_title(std::string_view t) override { title = t; }
  int read_line(char* buffer, int limit) override {
    if (interrupted()) return kInterrupted;
    return scripted_read_line(input, input_pos, buffer, limit);
  }
  int read_key() override {
    if (interrupted()) return kInterrupted;
    return scripted_read_key(input, input_pos);
  }
  // Ctrl-C while a read waits, as many times as the test asked.
  bool interrupted() {
    if (interrupt_next_reads == 0) return false;
    --interrupt_next_reads;
    on_interrupt(kSigInt);
    return true;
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

// Fresh records for one test, zeroed as at program start.
struct World {
  std::unique_ptr<Machine> machine_owner = std::make_unique<Machine>();
  std::unique_ptr<PhraseTable> phrases_owner = std::make_unique<PhraseTable>();
  ColourState colours;
  RanmarState ranmar{};
  RecordingPlatform platform;
  Machine& m = *machine_owner;
  PhraseTable& phrases = *phrases_owner;
  Context ctx{m, phrases, colours, ranmar, platform};

  World() { interrupt_bind(&m.stop_flag); }

  // Puts text in the program buffer as the prompt would: the text register starts at the first
  // section mark, or at the start; the counters of the line are cleared.
  Position load_line(std::string_view text) {
    std::memcpy(m.program_buffer.data(), text.data(), text.size());
    m.program_buffer[text.size()] = 0;
    char* start = m.program_buffer.data();
    m.text_register = start;
    if (char* mark = std::strchr(start, kSectionMark)) start = mark;
    m.text_register = start;
    m.text_length = static_cast<int32_t>(std::strlen(start));
    m.stop_flag = 0;
    m.instruction_count = 0;
    m.print_count = 0;
    return start;
  }
  // Runs a line to its end as the read-run loop would (without definitions or messages).
  RunEnd run(std::string_view text, int64_t limit = kEndlessLoopLimit) {
    Position cursor = load_line(text);
    if (*cursor == 0) return RunEnd::kEndOfText;
    return machine_run(ctx, cursor, limit);
  }
  void define(std::string_view name, const char* body, const char* comment = nullptr) {
    phrase_define(phrases, name, body, comment);
  }
  std::vector<Value> s() const {
    return std::vector<Value>(m.s_stack.begin() + 1, m.s_stack.begin() + 1 + m.s_depth);
  }
  std::vector<Value> mstack() const {
    return std::vector<Value>(m.m_stack.begin(), m.m_stack.begin() + m.m_depth);
  }
};

}  // namespace zabo::testing
