#include "machine/machine.h"

#include <cstring>

namespace zabo {

Position machine_start_line(Machine& m) {
  char* start = m.program_buffer.data();
  if (char* mark = std::strchr(start, kSectionMark)) start = mark;
  m.text_register = start;
  m.text_length = static_cast<int32_t>(std::strlen(start));
  return start;
}

void machine_clear(Machine& m) {
  m.s_depth = m.m_depth = m.call_depth = m.loop_save_depth = m.loop_depth = 0;
  m.s_stack[0] = 0;
  m.stop_flag = 0;
  m.trace_flag = 0;
  m.print_count = 0;
  m.instruction_count = 0;
  m.timer_start = 0;
  m.text_register = nullptr;
  m.text_length = 0;
  // Stale positions left by an earlier session read the buffer, so none of it may survive.
  m.program_buffer.fill(0);
  m.library_name.fill(0);
  m.program_name.fill(0);
}

}  // namespace zabo
