#include "linux/history.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/error_text.h"

namespace zabo {

namespace {

void complain(HistoryFile& history, const char* what) {
  if (history.complained) return;
  history.complained = true;
  std::fprintf(stderr, "zabo : historique %s : %s\n", history.path.c_str(), what);
}

// Creates the folders above the file, as private as the file itself.
void make_parents(const std::string& path) {
  for (std::size_t slash = path.find('/', 1); slash != std::string::npos;
       slash = path.find('/', slash + 1)) {
    mkdir(path.substr(0, slash).c_str(), 0700);
  }
}

bool write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

bool blank(std::string_view line) {
  return line.find_first_not_of(" \t\r") == std::string_view::npos;
}

// The whole history into a new file that then takes the old one's place, so the file is never
// seen half written.
void rewrite(HistoryFile& history) {
  std::string temporary = history.path + ".tmp" + std::to_string(getpid());
  int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) {
    complain(history, error_text(errno));
    return;
  }
  std::string text;
  for (const std::string& line : history.lines) text.append(line).push_back('\n');
  bool ok = write_all(fd, text);
  int error = errno;
  ok = close(fd) == 0 && ok;
  if (!ok || rename(temporary.c_str(), history.path.c_str()) != 0) {
    if (ok) error = errno;
    unlink(temporary.c_str());
    complain(history, error_text(error));
    return;
  }
  history.lines_in_file = static_cast<int>(history.lines.size());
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
  if (history.path.empty()) return;
  std::FILE* file = std::fopen(history.path.c_str(), "re");
  if (file == nullptr) {
    if (errno != ENOENT) complain(history, error_text(errno));
    return;
  }
  std::string line;
  for (int c; (c = std::getc(file)) != EOF;) {
    if (c != '\n') {
      line.push_back(static_cast<char>(c));
      continue;
    }
    ++history.lines_in_file;
    if (!blank(line) && (history.lines.empty() || history.lines.back() != line)) {
      history.lines.push_back(line);
      if (history.lines.size() > kHistoryMax) history.lines.pop_front();
    }
    line.clear();
  }
  std::fclose(file);
}

bool history_add(HistoryFile& history, std::string_view line) {
  if (blank(line) || (!history.lines.empty() && history.lines.back() == line)) return false;
  history.lines.emplace_back(line);
  if (history.lines.size() > kHistoryMax) history.lines.pop_front();
  if (history.path.empty()) return true;
  make_parents(history.path);
  // Appending keeps what other sessions wrote meanwhile; once the file is full it is written
  // again from the lines kept here.
  if (history.lines_in_file >= kHistoryMax) {
    rewrite(history);
    return true;
  }
  int fd = open(history.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) {
    complain(history, error_text(errno));
    return true;
  }
  std::string text(line);
  text.push_back('\n');
  if (!write_all(fd, text)) complain(history, error_text(errno));
  close(fd);
  ++history.lines_in_file;
  return true;
}

}  // namespace zabo
