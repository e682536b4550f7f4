#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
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

// Writes all of text at offset 0 of fd, whatever the file position.
bool write_all_at_start(int fd, std::string_view text, const std::atomic<int32_t>& stop) {
  for (off_t offset = 0; !text.empty();) {
    const ssize_t n = ::pwrite(fd, text.data(), text.size(), offset);
    if (n < 0) {
      if (errno == EINTR && stop.load(std::memory_order_relaxed) == 0) continue;
      return false;
    }
    text.remove_prefix(static_cast<std::size_t>(n));
    offset += n;
  }
  return true;
}

// The whole content of a regular file, or false when it cannot be read.
bool read_whole_file(const std::string& path, std::string& content) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return false;
  content.clear();
  char block[65536];
  bool ok = true;
  for (;;) {
    const ssize_t n = ::read(fd, block, sizeof block);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = n == 0;
      break;
    }
    content.append(block, static_cast<std::size_t>(n));
  }
  close(fd);
  return ok;
}

// Reserves the blocks that size bytes need in fd, so that writing them cannot run out of room.
// False only when the file system said there is no room; one that cannot reserve at all leaves
// the write to the copy and to the old text kept in memory.
bool reserve_room(int fd, std::size_t size, off_t old_size) {
  if (size == 0) return true;
  const int error = posix_fallocate(fd, 0, static_cast<off_t>(size));
  if (error == 0) return true;
  if (error != ENOSPC && error != EFBIG && error != EDQUOT && error != EIO) return true;
  // The old text is untouched; a reservation that went part of the way may have made the file
  // longer.
  struct stat now;
  if (fstat(fd, &now) == 0 && now.st_size != old_size) {
    [[maybe_unused]] const int ignored = ftruncate(fd, old_size);
  }
  return false;
}

// Writes into the regular file itself, so its links, mode and owner stay. First the room the
// new text needs is reserved, and the old text is kept in memory and, where the directory allows
// it, in a durable copy beside the file: should the write in place fail part-way, the old text
// is written back; should even that fail, the copy is kept and named in kept_copy. No new byte
// reaches the file before all that is done.
bool write_in_place(int fd, const std::string& target, std::string_view text,
                    const std::atomic<int32_t>& stop, std::string& kept_copy) {
  struct stat info;
  std::string old;
  const bool have_old = fstat(fd, &info) == 0 && read_whole_file(target, old);
  if (have_old && old == text) return close(fd) == 0;
  if (!reserve_room(fd, text.size(), have_old ? info.st_size : 0)) {
    close(fd);
    return false;
  }
  std::string copy;
  int copy_fd = have_old ? create_temporary(target, 0600, copy) : -1;
  if (copy_fd >= 0 && !write_and_sync(copy_fd, old, stop)) {
    unlink(copy.c_str());
    copy_fd = -1;
  }
  bool written = write_all_at_start(fd, text, stop) &&
                 ftruncate(fd, static_cast<off_t>(text.size())) == 0 && fsync(fd) == 0;
  if (!written && have_old) {
    // The old text goes back whatever interrupts come: the library must not stay half written.
    const std::atomic<int32_t> no_stop{0};
    const bool restored = write_all_at_start(fd, old, no_stop) &&
                          ftruncate(fd, static_cast<off_t>(old.size())) == 0 && fsync(fd) == 0;
    if (!restored && copy_fd >= 0) {
      kept_copy = copy;
      copy_fd = -1;
    }
  }
  written = close(fd) == 0 && written;
  if (copy_fd >= 0) unlink(copy.c_str());
  return written;
}

// Whether a name is one that create_temporary gives for base: base.<pid>-<attempt>.tmp; pid is
// the process that made it.
bool temporary_of(std::string_view name, std::string_view base, long& pid) {
  if (!name.starts_with(base) || name.size() <= base.size() + 1 || name[base.size()] != '.' ||
      !name.ends_with(".tmp")) {
    return false;
  }
  std::string_view middle = name.substr(base.size() + 1, name.size() - base.size() - 5);
  const std::size_t dash = middle.find('-');
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == middle.size()) return false;
  pid = 0;
  for (std::size_t i = 0; i < middle.size(); ++i) {
    if (i == dash) continue;
    if (middle[i] < '0' || middle[i] > '9' || i > 18) return false;
    if (i < dash) pid = pid * 10 + (middle[i] - '0');
  }
  return true;
}

// A save killed part-way leaves its temporary file beside the target. Once a save to the same
// target has gone through, those whose process has ended are of no more use; a living process's
// own, or another user's, are left alone.
void remove_stale_temporaries(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : target.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  DIR* dir = opendir(directory.c_str());
  if (dir == nullptr) return;
  while (const dirent* entry = readdir(dir)) {
    long pid = 0;
    if (!temporary_of(entry->d_name, base, pid) || pid == getpid() || pid <= 0) continue;
    if (kill(static_cast<pid_t>(pid), 0) == 0 || errno != ESRCH) continue;
    struct stat info;
    if (fstatat(dirfd(dir), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
      continue;
    }
    unlinkat(dirfd(dir), entry->d_name, 0);
  }
  closedir(dir);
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

// Saves text under a name as the file system means it: the target's own permissions decide, a
// symbolic link leads to its target, an existing file keeps its mode, owner and links, and
// what is not a regular file (a FIFO, a device) is written into, never replaced. A failed save
// leaves the old file as it was; kept_copy names the copy of the old text when the old file
// could not be given back and the copy is all that is left of it.
bool save_text(const std::string& name, std::string_view text, const std::atomic<int32_t>& stop,
               std::string& kept_copy) {
  struct stat target;
  if (stat(name.c_str(), &target) != 0) {
    if (errno != ENOENT) return false;
    struct stat link;
    if (lstat(name.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      // A link to a file that does not exist yet: the file is made where the link points, and
      // taken away again when it could not be written whole.
      const int fd = open_retrying(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666, stop);
      if (fd < 0) return false;
      if (write_and_sync(fd, text, stop)) return true;
      if (char* made = realpath(name.c_str(), nullptr)) {
        unlink(made);
        std::free(made);
      }
      return false;
    }
    if (replace_by_rename(name, text, nullptr, stop) != Replace::kDone) return false;
    remove_stale_temporaries(name);
    return true;
  }
  if (S_ISDIR(target.st_mode)) return false;
  // Opening for writing asks the target's own permissions, whatever the directory allows. A
  // regular file is opened for reading too where it may be, so that a reservation of room can
  // look at what it holds; a FIFO is opened for writing alone, to wait for its reader.
  int fd = -1;
  if (S_ISREG(target.st_mode)) fd = open_retrying(name.c_str(), O_RDWR, 0, stop);
  if (fd < 0) fd = open_retrying(name.c_str(), O_WRONLY, 0, stop);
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
  bool saved;
  const Replace replaced =
      target.st_nlink == 1 ? replace_by_rename(real_path, text, &target, stop) : Replace::kNotHere;
  if (replaced != Replace::kNotHere) {
    close(fd);
    saved = replaced == Replace::kDone;
  } else {
    saved = write_in_place(fd, real_path, text, stop, kept_copy);
  }
  if (saved) remove_stale_temporaries(real_path);
  return saved;
}

}  // namespace zabo
