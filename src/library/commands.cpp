#include "library/commands.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "io/bounded_copy.h"
#include "io/input.h"
#include "io/print.h"
#include "library/parser.h"
#include "library/phrase_list.h"
#include "library/text_files.h"
#include "machine/phrase_table.h"
#include "platform/codepage.h"
#include "platform/utf8.h"
#include "platform/utf8_text.h"

namespace zabo {

namespace {

constexpr const char* kDefaultLibrary = "zalib";
constexpr const char* kHelpFile = "zahelp.txt";
constexpr char kAnsiSectionMark = '\xA7';
constexpr const char* kNotUtf8Line = "\xB7\n";  // the middle dot of the ANSI page

// The program buffer keeps its last byte NUL, so a text longer than this is not taken at all.
bool fits_program_buffer(Context& ctx, const char* name, std::size_t length) {
  if (length <= kProgramTextLimit) return true;
  print_format(ctx, "Fichier %s trop grand..\n", name);
  return false;
}

// A text that L or P hands to the read-run loop: it runs from the start of the program buffer
// in place of the rest of the typed line.
void start_program_buffer(Context& ctx, Position& cursor) {
  cursor = ctx.machine.program_buffer.data();
}

// Bytes that no library file can carry: 0xFF (the y with diaeresis of the ANSI page) ends the
// text where it is read, and the section sign starts the instruction section wherever it
// stands, so that the saved stack would be lost. Both are written as '?'.
bool file_cannot_carry(char ansi) {
  return ansi == '\xFF' || ansi == kAnsiSectionMark;
}

// Writes one field of a phrase line and counts its parentheses. Loading reads a CR LF pair as a
// line feed, so a CR that stands before a line feed in the text is written with one more CR:
// the pair then reads back as the CR and the line feed it was.
bool write_field(std::FILE* file, const char* text, int64_t& parens) {
  for (const char* c = text; *c; ++c) {
    if (*c == '\n' && c > text && c[-1] == '\r' && std::fputc('\r', file) == EOF) return false;
    if (std::fputc(file_cannot_carry(*c) ? '?' : *c, file) == EOF) return false;
    parens += (*c == '(') - (*c == ')');
  }
  return true;
}

// A body cut at its limit has lost its '.', and may have stopped inside a string or a group:
// read back as it is, its definition would run on into the phrases after it, or to the end of
// the file. What closes it is written after it; the load cuts the body at the same limit
// again, so what comes back is the body as it is in memory.
bool write_body_end(std::FILE* file, const char* body, int64_t& parens) {
  const BodyEnd end = body_end(body);
  if (end.in_string && std::fputc('"', file) == EOF) return false;
  for (int32_t i = 0; i < end.open_groups; ++i) {
    if (std::fputc(')', file) == EOF) return false;
    --parens;
  }
  return end.complete || std::fputc('.', file) != EOF;
}

// The load refuses every definition of a file whose parentheses do not balance. A table can
// hold unbalanced ones (a comment cut inside a parenthesis, a ')' in a body typed after a '(');
// their count is balanced by a line of parentheses after the phrases, which the parser passes
// over as text between definitions.
bool write_balance(std::FILE* file, int64_t parens) {
  for (; parens > 0; --parens) {
    if (std::fputc(')', file) == EOF) return false;
  }
  for (; parens < 0; ++parens) {
    if (std::fputc('(', file) == EOF) return false;
  }
  return std::fputc('\n', file) != EOF;
}

// Writes the whole library to an open stream; false on the first failed write.
bool write_library(Context& ctx, std::FILE* file) {
  const PhraseTable& table = ctx.phrases;
  int64_t parens = 0;
  for (int32_t i = 0; i < table.phrase_count; ++i) {
    // Converted in copies, so the table in memory never holds anything but its own bytes.
    Phrase line = table.phrases[i];
    oem_to_ansi(line.name, std::strlen(line.name));
    oem_to_ansi(line.body, std::strlen(line.body));
    oem_to_ansi(line.comment, std::strlen(line.comment));
    // The format of a phrase line: name, tab, body, tab, comment, line feed.
    if (!write_field(file, line.name, parens) || std::fputc('\t', file) == EOF ||
        !write_field(file, line.body, parens) ||
        !write_body_end(file, table.phrases[i].body, parens) || std::fputc('\t', file) == EOF ||
        !write_field(file, line.comment, parens) || std::fputc('\n', file) == EOF) {
      return false;
    }
  }
  if (parens != 0 && !write_balance(file, parens)) return false;
  const Machine& m = ctx.machine;
  if (m.s_depth <= 0) return true;
  if (std::fprintf(file, "\n%c\t", kAnsiSectionMark) < 0) return false;
  for (int32_t i = 1; i <= m.s_depth; ++i) {
    Value v = m.s_stack[i];
    // A negative value is rebuilt from two operands, one slot more than it ends up taking. In
    // the last slot of a full stack that slot does not exist, so the value below waits on M.
    const bool last_slot = v < 0 && i == kStackCapacity;
    if (last_slot && std::fputs("< ", file) < 0) return false;
    int written;
    if (v >= 0) {
      written = std::fprintf(file, "%" PRId64 " ", v);
    } else if (v == std::numeric_limits<Value>::min()) {
      // Its magnitude has no Value of its own; one less reads back and one more subtraction
      // brings the value home.
      written = std::fprintf(file, "0 %" PRId64 " - 1 - ", std::numeric_limits<Value>::max());
    } else {
      written = std::fprintf(file, "0 %" PRId64 " - ", -v);
    }
    if (written < 0) return false;
    if (last_slot && std::fputs("> # ", file) < 0) return false;
  }
  return std::fprintf(file, " ?\n") >= 0;
}

// The ANSI bytes of a library, passed on to the file underneath in UTF-8.
ssize_t write_ansi_as_utf8(void* cookie, const char* bytes, std::size_t size) {
  std::FILE* file = static_cast<std::FILE*>(cookie);
  for (std::size_t i = 0; i < size; ++i) {
    const auto byte = static_cast<unsigned char>(bytes[i]);
    char utf8[kUtf8Max];
    const auto n = static_cast<std::size_t>(
        utf8_encode(byte < 0x80 ? byte : kCp1252Unicode[byte - 0x80], utf8));
    if (std::fwrite(utf8, 1, n, file) != n) return -1;
  }
  return static_cast<ssize_t>(size);
}

// The file underneath stays open: its owner flushes, syncs and closes it.
int keep_open(void*) {
  return 0;
}

// Writes the library in the encoding the user chose for saves. The library is first written in
// the ANSI page either way, so the rules for the file format hold in both.
bool write_library_encoded(Context& ctx, std::FILE* file) {
  if (save_encoding() != FileEncoding::kUtf8) return write_library(ctx, file);
  cookie_io_functions_t functions{};
  functions.write = write_ansi_as_utf8;
  functions.close = keep_open;
  std::FILE* utf8 = fopencookie(file, "w", functions);
  if (utf8 == nullptr) return false;
  bool written = write_library(ctx, utf8);
  return std::fclose(utf8) == 0 && written;
}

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

// Saves text under a name as the file system means it: the target's own permissions decide, a
// symbolic link leads to its target, an existing file keeps its mode, owner and links, and
// what is not a regular file (a FIFO, a device) is written into, never replaced.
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

// A phrase whose saved form differs from what the table holds.
bool saved_with_changes(const Phrase& p) {
  for (const char* field : {p.body, p.comment}) {
    for (const char* c = field; *c; ++c) {
      char ansi = *c;
      oem_to_ansi(&ansi, 1);
      if (file_cannot_carry(ansi)) return true;
    }
  }
  return false;
}

}  // namespace

void command_load_library(Context& ctx, Position& cursor) {
  Machine& m = ctx.machine;
  if (m.library_name[0] == 0) copy_bounded(m.library_name, kDefaultLibrary);
  char answer[kFileNameBufferSize];
  prompt_file_name(ctx, "Librairie", m.library_name.data(), false, answer);
  if (answer[0] == 0) return;
  // Remembered before the search, so a name that is not found is still offered next time.
  copy_bounded(m.library_name, answer);
  LoadedText text = load_text_file(ctx, m.library_name.data(), FileMode::kLoad);
  if (text.data == nullptr) return;
  if (text.data[0] == 0) {
    release_text(text);
    return;
  }
  const char* section = std::strchr(text.data, kSectionMark);
  const std::size_t section_length = section != nullptr ? std::strlen(section) : 0;
  if (!fits_program_buffer(ctx, m.library_name.data(), section_length)) {
    release_text(text);
    return;
  }
  if (parens_balanced(ctx, text.data) != 0) parse_definitions(ctx, text.data);
  if (section != nullptr) {
    std::memcpy(m.program_buffer.data(), section, section_length + 1);
    start_program_buffer(ctx, cursor);
    m.text_register = m.program_buffer.data();
    m.text_length = static_cast<int32_t>(section_length);
  }
  release_text(text);
  phrase_list(ctx);
}

void command_load_program(Context& ctx, Position& cursor) {
  Machine& m = ctx.machine;
  char answer[kFileNameBufferSize];
  prompt_file_name(ctx, "Programme", m.program_name.data(), false, answer);
  if (answer[0] == 0) return;
  copy_bounded(m.program_name, answer);
  LoadedText text = load_text_file(ctx, m.program_name.data(), FileMode::kLoad);
  if (text.data == nullptr) return;
  const std::size_t length = std::strlen(text.data);
  if (length == 0 || !fits_program_buffer(ctx, m.program_name.data(), length + 1)) {
    release_text(text);
    return;
  }
  print(ctx, "\n");
  print(ctx, std::string_view(text.data, length));
  print(ctx, "\n\n");
  // The leading mark resets the machine before the program's first instruction.
  m.program_buffer[0] = kSectionMark;
  std::memcpy(m.program_buffer.data() + 1, text.data, length + 1);
  start_program_buffer(ctx, cursor);
  release_text(text);
}

void command_save(Context& ctx) {
  char answer[kFileNameBufferSize];
  prompt_file_name(ctx, "Enregistrer dans", nullptr, true, answer);
  if (answer[0] == 0) return;
  library_save(ctx, answer);
}

void command_help(Context& ctx) {
  load_text_file(ctx, kHelpFile, FileMode::kShow);
}

void library_save(Context& ctx, const char* name) {
  if (name == nullptr || name[0] == 0) return;
  // The whole text is made first, so nothing that fails while making it touches the target.
  char* text = nullptr;
  std::size_t size = 0;
  std::FILE* memory = open_memstream(&text, &size);
  bool written =
      memory != nullptr && write_library_encoded(ctx, memory) && std::fflush(memory) == 0;
  // A library in the ANSI page whose bytes all happen to make UTF-8 (a comment holding the two
  // letters whose ANSI bytes C3 A9 are the UTF-8 of one) would be read back as UTF-8. A line after
  // the phrases with a byte that UTF-8 cannot hold there keeps it in the ANSI page; the parser
  // passes over it as text between definitions. A library with a stack section never needs it:
  // its section sign alone is no UTF-8.
  if (written && save_encoding() == FileEncoding::kAnsi && text_is_utf8(text, size)) {
    written = std::fputs(kNotUtf8Line, memory) >= 0;
  }
  if (memory != nullptr) written = std::fclose(memory) == 0 && written;
  written = written &&
            save_text(file_system_name(name), std::string_view(text, size), ctx.machine.stop_flag);
  std::free(text);
  if (!written) {
    print_format(ctx, "Ne peux ecrire dans %s\n", name);
    return;
  }
  ctx.phrases.unsaved.fill(0);
  for (int32_t i = 0; i < ctx.phrases.phrase_count; ++i) {
    const Phrase& p = ctx.phrases.phrases[i];
    if (saved_with_changes(p)) {
      print_format(ctx, "Phrase %s enregistree avec '?' a la place de '\xF5' ou '\x98'\n", p.name);
    }
  }
  phrase_list(ctx);
}

}  // namespace zabo
