#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "linux/linux_console.h"

namespace zabo {

namespace {

// Set by the handler, cleared by the wait for input: a signal that came just before the wait
// must not leave the wait blind to it.
volatile sig_atomic_t g_signal_seen = 0;
// Set by the job-control and window handlers, taken by whoever waits for input next.
volatile sig_atomic_t g_continued = 0;
volatile sig_atomic_t g_resized = 0;
// Set once by the program's main before any handler is armed; the platform knows nothing of
// what an interrupt means to the layers above it.
InterruptCallback g_interrupt_callback = nullptr;

void handle_signal(int signal) {
  int saved_errno = errno;
  g_signal_seen = 1;
  if (g_interrupt_callback) g_interrupt_callback(signal == SIGQUIT ? kSigBreak : kSigInt);
  errno = saved_errno;
}

void set_handler(int signal, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a wait for the user must return so that the program can act at once.
  action.sa_flags = 0;
  sigaction(signal, &action, nullptr);
}

// Lets the system's own action of a signal happen now, from inside its handler: the default
// disposition, the signal unblocked, raised again. Returns the set that holds the signal alone.
sigset_t take_default_action(int signal) {
  set_handler(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  return only;
}

// Ends the program by the signal that asked for it, with the terminal as the user had it:
// the shell then sees the status it expects from a program killed that way.
void handle_termination(int signal) {
  terminal_restore_async();
  take_default_action(signal);
  _exit(128 + signal);
}

// Ctrl-Z: the shell gets its terminal back before the program stops, and the program's mode,
// colours and title come back when it is continued.
void handle_stop(int) {
  int saved_errno = errno;
  TerminalSnapshot snapshot;
  terminal_suspend_async(snapshot);
  // Stopped in there until the shell continues the program.
  sigset_t only = take_default_action(SIGTSTP);
  sigprocmask(SIG_BLOCK, &only, nullptr);
  set_handler(SIGTSTP, handle_stop);
  terminal_resume_async(snapshot);
  g_continued = 1;
  errno = saved_errno;
}

void handle_resize(int) {
  g_resized = 1;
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

void install_terminal_handlers() {
  set_handler(SIGTSTP, handle_stop);
  set_handler(SIGTERM, handle_termination);
  set_handler(SIGHUP, handle_termination);
  set_handler(SIGWINCH, handle_resize);
}

void ignore_broken_pipes() {
  set_handler(SIGPIPE, SIG_IGN);
}

int wait_for_input() {
  sigset_t watched, unblocked;
  sigemptyset(&watched);
  for (int signal : {SIGINT, SIGQUIT, SIGTSTP, SIGWINCH}) sigaddset(&watched, signal);
  sigprocmask(SIG_BLOCK, &watched, &unblocked);
  int result = 1;
  if (!g_signal_seen && !g_continued && !g_resized) {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    // ppoll lets the signals in only while it waits, so none can slip in before the wait.
    if (ppoll(&input, 1, nullptr, &unblocked) < 0 && errno == EINTR) result = kWoken;
  }
  if (g_signal_seen) {
    result = kInterrupted;
  } else if (g_continued || g_resized) {
    result = kWoken;
  }
  g_signal_seen = 0;
  sigprocmask(SIG_SETMASK, &unblocked, nullptr);
  return result;
}

void forget_interrupt_signal() {
  g_signal_seen = 0;
}

bool take_continued() {
  bool continued = g_continued;
  g_continued = 0;
  return continued;
}

bool take_resized() {
  bool resized = g_resized;
  g_resized = 0;
  return resized;
}

}  // namespace zabo
