#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/linux_console.h"

namespace zabo {

namespace {

// Set by the handler, cleared by the wait for input: a signal that came just before the wait
// must not leave the wait blind to it.
volatile sig_atomic_t g_signal_seen = 0;
// Set once by the program's main before any handler is armed; the platform knows nothing of
// what an interrupt means to the layers above it.
InterruptCallback g_interrupt_callback = nullptr;

void handle_signal(int signal) {
  int saved_errno = errno;
  g_signal_seen = 1;
  if (g_interrupt_callback) g_interrupt_callback(signal == SIGQUIT ? kSigBreak : kSigInt);
  errno = saved_errno;
}

}  // namespace

void set_interrupt_callback(InterruptCallback callback) {
  g_interrupt_callback = callback;
}

bool install_signal_handler(int signal_number) {
  int signal;
  if (signal_number == kSigInt) {
    signal = SIGINT;
  } else if (signal_number == kSigBreak) {
    signal = SIGQUIT;  // Ctrl-\ is the break key of a Linux terminal
  } else {
    return false;
  }
  struct sigaction action {};
  action.sa_handler = handle_signal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a read waiting for the user must return so the message shows at once.
  action.sa_flags = 0;
  return sigaction(signal, &action, nullptr) == 0;
}

int wait_for_input() {
  sigset_t interrupts, unblocked;
  sigemptyset(&interrupts);
  sigaddset(&interrupts, SIGINT);
  sigaddset(&interrupts, SIGQUIT);
  sigprocmask(SIG_BLOCK, &interrupts, &unblocked);
  int result = 1;
  if (g_signal_seen) {
    result = kInterrupted;
  } else {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // ppoll lets the signals in only while it waits, so none can slip in before the wait.
    if (ppoll(&input, 1, nullptr, &unblocked) < 0 && errno == EINTR) result = kInterrupted;
  }
  g_signal_seen = 0;
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  return result;
}

}  // namespace zabo
