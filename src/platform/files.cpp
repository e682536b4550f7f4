#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace zabo {

namespace {

// Writes all of text to fd. A signal only delays the write, unless it is an interrupt that
// stops the machine (a FIFO whose reader never reads would otherwise hold the save for ever).
bool write_all(int fd, std::string_view text, const std::atomic<int32_t>& stop) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0) {
      if (errno == EINTR && stop.load(std::memory_order_relaxed) == 0) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

int open_retrying(const char* path, int flags, mode_t mode, const std::atomic<int32_t>& stop) {
  for (;;) {
    const int fd = open(path, flags | O_CLOEXEC | O_NOCTTY, mode);
    if (fd >= 0 || errno != EINTR || stop.load(std::memory_order_relaxed) != 0) return fd;
  }
}

// A new file beside the target, with the given mode until the caller sets another.
int create_temporary(const std::string& target, mode_t mode, std::string& temporary) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = target + "." + std::to_string(getpid()) + "-" + std::to_string(attempt) + ".tmp";
    const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

// Writes text to a file and makes it durable; the descriptor is closed in any case.
bool write_and_sync(int fd, std::string_view text, const std::atomic<int32_t>& stop) {
  bool written = write_all(fd, text, stop);
  written = fsync(fd) == 0 && written;
  return close(fd) == 0 && written;
}

enum class Replace { kDone, kFailed, kNotHere };

// The crash-safe save: the text goes into a temporary file beside the target, which is then
// renamed over it, so the target is either old or new, never half written. An existing
// target (model) gives the temporary its mode and owner first. kNotHere when the directory
// takes no new file, the owner cannot be given, or the rename is refused: the target is as it
// was, and only writing into it can save.
Replace replace_by_rename(const std::string& target, std::string_view text,
                          const struct stat* model, const std::atomic<int32_t>& stop) {
  std::string temporary;
  const int fd = create_temporary(target, model != nullptr ? 0600 : 0666, temporary);
  if (fd < 0) return Replace::kNotHere;
  if (model != nullptr) {
    const bool same_owner = model->st_uid == geteuid() && model->st_gid == getegid();
    // The owner first: changing it clears the set-id bits that the mode then restores.
    if ((!same_owner && fchown(fd, model->st_uid, model->st_gid) != 0) ||
        fchmod(fd, model->st_mode & 07777) != 0) {
      close(fd);
      unlink(temporary.c_str());
      return Replace::kNotHere;
    }
  }
  if (!write_and_sync(fd, text, stop)) {
    unlink(temporary.c_str());
    return Replace::kFailed;
  }
  if (std::rename(temporary.c_str(), target.c_str()) != 0) {
    const int error = errno;
    unlink(temporary.c_str());
    // A sticky directory lets only the owner replace a file that others may write.
    return error == EPERM || error == EACCES ? Replace::kNotHere : Replace::kFailed;
  }
  return Replace::kDone;
}

// Writes into the regular file itself, so its links, mode and owner stay. The text is first
// made durable in a copy beside it where the directory allows one: should the write in place
// be cut short, the copy keeps the library.
bool write_in_place(int fd, const std::string& target, std::string_view text,
                    const std::atomic<int32_t>& stop) {
  std::string copy;
  const int copy_fd = create_temporary(target, 0600, copy);
  if (copy_fd >= 0 && !write_and_sync(copy_fd, text, stop)) {
    // Not even the copy could be written: the target is left as it was.
    unlink(copy.c_str());
    close(fd);
    return false;
  }
  bool written = lseek(fd, 0, SEEK_SET) == 0 && write_all(fd, text, stop) &&
                 ftruncate(fd, static_cast<off_t>(text.size())) == 0;
  written = fsync(fd) == 0 && written;
  written = close(fd) == 0 && written;
  if (copy_fd >= 0 && written) unlink(copy.c_str());
  return written;
}

}  // namespace

std::FILE* open_regular_file(const std::string& path, bool& interrupted) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    interrupted = errno == EINTR;
    return nullptr;
  }
  struct stat info;
  if (fstat(fileno(file), &info) != 0 || S_ISDIR(info.st_mode)) {
    std::fclose(file);
    return nullptr;
  }
  return file;
}

bool save_text(const std::string& name, std::string_view text, const std::atomic<int32_t>& stop) {
  struct stat target;
  if (stat(name.c_str(), &target) != 0) {
    if (errno != ENOENT) return false;
    struct stat link;
    if (lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      // A link to a file that does not exist yet: the file is made where the link points.
      const int fd = open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666, stop);
      return fd >= 0 && write_and_sync(fd, text, stop);
    }
    return replace_by_rename(name, text, nullptr, stop) == Replace::kDone;
  }
  if (S_ISDIR(target.st_mode)) return false;
  // Opening for writing asks the target's own permissions, whatever the directory allows.
  const int fd = open_retrying(name.c_str(), O_WRONLY, 0, stop);
  if (fd < 0) return false;
  if (!S_ISREG(target.st_mode)) {
    // A FIFO or a device takes the text as it comes; neither can be synced nor replaced.
    const bool written = write_all(fd, text, stop);
    return close(fd) == 0 && written;
  }
  char* resolved = realpath(name.c_str(), nullptr);
  if (resolved == nullptr) {
    close(fd);
    return false;
  }
  const std::string real_path = resolved;
  std::free(resolved);
  if (target.st_nlink == 1) {
    const Replace replaced = replace_by_rename(real_path, text, &target, stop);
    if (replaced != Replace::kNotHere) {
      close(fd);
      return replaced == Replace::kDone;
    }
  }
  return write_in_place(fd, real_path, text, stop);
}

}  // namespace zabo
