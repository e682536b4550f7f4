#include "machine/stack_display.h"

#include <charconv>
#include <string_view>

#include "io/colour.h"
#include "io/print.h"
#include "machine/machine.h"
#include "platform/platform.h"

namespace zabo {

void print_value(Context& ctx, int64_t value) {
  if (is_char_value(value)) {
    char c = static_cast<char>(value & 0xFF);
    ctx.platform.write(std::string_view(&c, 1));
    return;
  }
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer - 1, value);
  *end++ = ' ';
  ctx.platform.write(std::string_view(buffer, end - buffer));
}

namespace {

std::string summary_value(int64_t value) {
  if (is_char_value(value)) return std::string{'\'', static_cast<char>(value & 0xFF), '\''};
  char buffer[24];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
  return std::string(buffer, end);
}

// "NAME depth:" and as many values as room allows, from the top down; room shrinks by what
// was taken.
std::string summary_part(char name, const Value* bottom, int32_t depth, std::size_t& room) {
  std::string part = std::string(1, name) + ' ' + std::to_string(depth);
  if (depth > 0) part += ':';
  for (int32_t i = depth - 1; i >= 0; --i) {
    std::string value = ' ' + summary_value(bottom[i]);
    // The last value shown needs room for the mark of the cut after it, unless it is the last.
    const std::size_t after = i > 0 ? 3 : 0;
    if (part.size() + value.size() + after > room) {
      part += " ..";
      break;
    }
    part += value;
  }
  room = part.size() > room ? 0 : room - part.size();
  return part;
}

}  // namespace

std::string stack_summary(const Machine& m, std::size_t width) {
  constexpr std::string_view kBetween = " | ";
  // M, the smaller as a rule, takes half the room at most; S takes what M leaves.
  std::string m_part;
  if (m.m_depth != 0) {
    std::size_t m_room = width / 2;
    m_part = summary_part('M', m.m_stack.data(), m.m_depth, m_room);
  }
  const std::size_t taken = m_part.empty() ? 0 : m_part.size() + kBetween.size();
  std::size_t s_room = width > taken ? width - taken : 0;
  std::string text = summary_part('S', m.s_stack.data() + 1, m.s_depth, s_room);
  if (!m_part.empty()) {
    text += kBetween;
    text += m_part;
  }
  if (text.size() > width) text.resize(width);
  return text;
}

void show_stacks(Context& ctx) {
  Machine& m = ctx.machine;
  set_colour(ctx, kColourCyan);
  if (m.m_depth != 0) {
    print(ctx, "M = {");
    for (int32_t i = 0; i < m.m_depth; ++i) print_value(ctx, m.m_stack[i]);
    print(ctx, "} ");
  }
  print(ctx, "S = {");
  for (int32_t i = 1; i <= m.s_depth; ++i) print_value(ctx, m.s_stack[i]);
  print(ctx, "} \n");
  set_colour(ctx, 0);
}

}  // namespace zabo
