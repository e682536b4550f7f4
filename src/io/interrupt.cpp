#include "io/interrupt.h"

#include "io/colour.h"
#include "io/print.h"
#include "platform/platform.h"

namespace zabo {

namespace {

// Only these are touched from the signal handler; all are lock-free atomics.
std::atomic<int32_t>* g_stop_flag = nullptr;
std::atomic<int32_t> g_pending_interrupts{0};
std::atomic<int32_t> g_last_signal{0};

}  // namespace

void interrupt_bind(std::atomic<int32_t>* stop_flag) {
  g_stop_flag = stop_flag;
  g_last_signal.store(0, std::memory_order_relaxed);
}

void on_interrupt(int signal_number) {
  if (g_stop_flag) g_stop_flag->store(signal_number, std::memory_order_relaxed);
  g_pending_interrupts.fetch_add(1, std::memory_order_relaxed);
  g_last_signal.store(signal_number, std::memory_order_relaxed);
}

InterruptWords interrupt_words() {
  return {g_stop_flag, &g_pending_interrupts, &g_last_signal};
}

int32_t interrupt_last_signal() {
  return g_last_signal.load(std::memory_order_relaxed);
}

int report_interrupts(Context& ctx) {
  int reported = 0;
  // First, so that an interrupt arriving from here on is one the next read waits for.
  ctx.platform.forget_interrupts();
  // A handler may do no more than set flags here, so its message is shown from the main
  // thread, after whatever the run printed before it.
  while (g_pending_interrupts.load(std::memory_order_relaxed) > 0) {
    g_pending_interrupts.fetch_sub(1, std::memory_order_relaxed);
    if (!ctx.platform.install_interrupt_handler(kSigBreak)) {
      print(ctx, "*** cannot install SIGBREAK handler\n");
    }
    if (!ctx.platform.install_interrupt_handler(kSigInt)) {
      print(ctx, "*** cannot install SIGINT handler\n");
    }
    set_colour(ctx, kColourRed);
    print(ctx, "Arret de la machine ...\n");
    set_colour(ctx, 0);
    ++reported;
  }
  return reported;
}

}  // namespace zabo
