#include "linux/history.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/codepage.h"
#include "platform/error_text.h"
#include "platform/utf8.h"

namespace zabo {

namespace {

// How long a session waits for another one that holds the file's lock, in steps of 10 ms: a
// session that keeps it longer (stopped with Ctrl-Z in the middle) must not hang this one.
constexpr int kLockTries = 100;

void complain(HistoryFile& history, const char* what) {
  if (history.complained) return;
  history.complained = true;
  std::fprintf(stderr, "zabo : historique %s : %s\n", history.path.c_str(), what);
}

// A FIFO, a device or a folder: it is never read as a history, never written, never replaced.
void refuse(HistoryFile& history) {
  history.refused = true;
  complain(history, "pas un fichier ordinaire, ni lu ni ecrit");
}

// Creates the folders above the file, as private as the file itself.
void make_parents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// Opens the file (a symbolic link leads to its target) without waiting, whatever it is, and
// keeps it only when it is a regular file.
int open_history(HistoryFile& history, int flags) {
  const int fd = open(history.path.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0600);
  if (fd < 0) {
    // A FIFO that no one reads, a folder opened to be written.
    if (errno == ENXIO || errno == EISDIR) {
      refuse(history);
    } else if (errno != ENOENT) {
      complain(history, error_text(errno));
    }
    return -1;
  }
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    close(fd);
    refuse(history);
    return -1;
  }
  return fd;
}

// flock, given up after a while: the line is still appended (an append is whole without the
// lock) and the file is cut back another time.
bool lock(int fd, int operation) {
  for (int attempt = 0; attempt < kLockTries; ++attempt) {
    if (flock(fd, operation | LOCK_NB) == 0) return true;
    if (errno != EWOULDBLOCK && errno != EINTR) return false;
    const timespec pause{0, 10'000'000};
    nanosleep(&pause, nullptr);
  }
  return false;
}

// The file's end, at most kHistoryReadMax bytes, starting at a line's start.
bool read_end(int fd, std::string& text) {
  struct stat info;
  if (fstat(fd, &info) != 0) return false;
  const off_t size = info.st_size;
  const off_t start =
      size > static_cast<off_t>(kHistoryReadMax) ? size - static_cast<off_t>(kHistoryReadMax) : 0;
  text.assign(kHistoryReadMax, '\0');
  std::size_t length = 0;
  while (length < kHistoryReadMax) {
    const ssize_t n = pread(fd, text.data() + length, kHistoryReadMax - length,
                            start + static_cast<off_t>(length));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) break;
    length += static_cast<std::size_t>(n);
  }
  text.resize(length);
  // A read that starts inside a line drops what it has of that line.
  if (start > 0)
    text.erase(0, text.find('\n') == std::string::npos ? text.size() : text.find('\n') + 1);
  return true;
}

// The lines of a text, each without its line feed; a last line without one is left out, as it
// is still being written by another session.
template <typename Each>
int for_each_line(std::string_view text, Each each) {
  int count = 0;
  for (std::size_t line_feed; (line_feed = text.find('\n')) != std::string_view::npos;) {
    each(text.substr(0, line_feed));
    text.remove_prefix(line_feed + 1);
    ++count;
  }
  return count;
}

bool write_all_at(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t n = pwrite(fd, bytes.data(), bytes.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// Cuts the file back to its last kHistoryMax lines, those of every session, under the lock that
// appends wait for. The file is written in place, so that a symbolic link keeps leading to it and
// a hard link stays one file; its text only shrinks, so no room is needed.
void trim(HistoryFile& history) {
  // Whatever happens, the next try comes only after as many lines again.
  history.lines_in_file = kHistoryMax;
  const int fd = open_history(history, O_RDWR);
  if (fd < 0) return;
  std::string text;
  if (lock(fd, LOCK_EX) && read_end(fd, text)) {
    const int count = for_each_line(text, [](std::string_view) {});
    std::size_t start = 0;
    for (int skip = count - kHistoryMax; skip > 0; --skip) start = text.find('\n', start) + 1;
    const std::string_view kept = std::string_view(text).substr(start);
    struct stat info;
    if (fstat(fd, &info) == 0 && static_cast<off_t>(kept.size()) < info.st_size) {
      if (!write_all_at(fd, kept, 0) || ftruncate(fd, static_cast<off_t>(kept.size())) != 0) {
        complain(history, error_text(errno));
      }
    }
    history.lines_in_file = count < kHistoryMax ? count : kHistoryMax;
  }
  close(fd);
}

}  // namespace

std::string history_default_path() {
  if (const char* chosen = std::getenv("ZABO_HISTORY")) return chosen;
  const char* state = std::getenv("XDG_STATE_HOME");
  if (state != nullptr && state[0] == '/') return std::string(state) + "/zabo/history";
  const char* home = std::getenv("HOME");
  if (home == nullptr || home[0] == 0) return {};
  return std::string(home) + "/.local/state/zabo/history";
}

void history_load(HistoryFile& history) {
  history.lines.clear();
  history.lines_in_file = 0;
  if (history.path.empty() || history.refused) return;
  const int fd = open_history(history, O_RDONLY);
  if (fd < 0) return;
  std::string text;
  if (!read_end(fd, text)) complain(history, error_text(errno));
  close(fd);
  history.lines_in_file = for_each_line(text, [&history](std::string_view line) {
    if (blank(line) || (!history.lines.empty() && history.lines.back() == line)) return;
    history.lines.emplace_back(line);
    if (history.lines.size() > kHistoryMax) history.lines.pop_front();
  });
}

bool history_add(HistoryFile& history, std::string_view line) {
  if (blank(line) || (!history.lines.empty() && history.lines.back() == line)) return false;
  history.lines.emplace_back(line);
  if (history.lines.size() > kHistoryMax) history.lines.pop_front();
  if (history.path.empty() || history.refused) return true;
  make_parents(history.path);
  const int fd = open_history(history, O_WRONLY | O_APPEND | O_CREAT);
  if (fd < 0) return true;
  // One write, appended: whatever other sessions append meanwhile, no line is lost or mixed.
  std::string text(line);
  text.push_back('\n');
  const bool locked = lock(fd, LOCK_SH);
  const ssize_t n = write(fd, text.data(), text.size());
  if (n != static_cast<ssize_t>(text.size())) complain(history, error_text(n < 0 ? errno : ENOSPC));
  if (locked) flock(fd, LOCK_UN);
  close(fd);
  if (++history.lines_in_file >= kHistoryMax + kHistoryTrimSlack) trim(history);
  return true;
}

std::string history_recall_form(std::string_view line) {
  std::string form;
  const auto* bytes = reinterpret_cast<const unsigned char*>(line.data());
  for (std::size_t i = 0; i < line.size();) {
    char32_t code_point;
    bool valid;
    int used = utf8_decode(bytes + i, line.size() - i, true, code_point, valid);
    if (used <= 0) used = 1;
    if (!valid) code_point = cp850_to_unicode(bytes[i]);
    char encoded[kUtf8Max];
    form.append(encoded, static_cast<std::size_t>(utf8_encode(code_point, encoded)));
    i += static_cast<std::size_t>(used);
  }
  return form;
}

}  // namespace zabo
