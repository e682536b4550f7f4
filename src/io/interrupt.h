// Ctrl-C and Ctrl-\ stop a running line without leaving the program.
#pragma once

#include <atomic>
#include <cstdint>

#include "io/context.h"

namespace zabo {

// Points the handler at the stop flag of the machine it stops.
void interrupt_bind(std::atomic<int32_t>* stop_flag);
// The signal handler proper: only sets the stop flag and counts the interrupt for its message.
void on_interrupt(int signal_number);
// The words on_interrupt writes, for a platform whose interrupts come from another thread that
// shares the memory (the browser's page): it makes the same three stores with atomics.
struct InterruptWords {
  std::atomic<int32_t>* stop_flag;  // the bound machine's, or null
  std::atomic<int32_t>* pending;    // add 1
  std::atomic<int32_t>* last_signal;
};
InterruptWords interrupt_words();
// The number of the latest signal that stopped the machine since the start, 0 when none came.
// Unlike the stop flag, no cycle clears it: a script that is interrupted ends.
int32_t interrupt_last_signal();
// Shows one message for each interrupt that arrived since the last report, re-arming the
// handlers as it goes; returns how many there were.
int report_interrupts(Context& ctx);

}  // namespace zabo
