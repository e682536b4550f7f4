#include "library/commands.h"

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
#include "platform/files.h"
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

// How the library is written before it reaches the file: in the ANSI page, or in the machine's
// own bytes when the file is UTF-8, which holds every character of the machine's page. In the
// ANSI page, 0xFF (the y with diaeresis) would end the text where it is read, and what the page
// lacks has no byte at all. The section sign starts the instruction section wherever it stands,
// so that the saved stack would be lost; in UTF-8 it is the one character written as '?'.
struct SaveForm {
  bool machine_bytes;
  char section_mark;

  char stored(char machine) const {
    if (!machine_bytes) oem_to_ansi(&machine, 1);
    if (machine == section_mark || (!machine_bytes && machine == '\xFF')) return '?';
    return machine;
  }
};

SaveForm save_form(const Context& ctx) {
  if (ctx.settings.save_encoding == FileEncoding::kUtf8) return {true, kSectionMark};
  return {false, kAnsiSectionMark};
}

// Writes one field of a phrase line and counts its parentheses. Loading reads a CR LF pair as a
// line feed, so a CR that stands before a line feed in the text is written with one more CR:
// the pair then reads back as the CR and the line feed it was.
bool write_field(std::FILE* file, const SaveForm& form, const char* text, int64_t& parens) {
  for (const char* c = text; *c; ++c) {
    if (*c == '\n' && c > text && c[-1] == '\r' && std::fputc('\r', file) == EOF) return false;
    if (std::fputc(form.stored(*c), file) == EOF) return false;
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
bool write_library(Context& ctx, std::FILE* file, const SaveForm& form) {
  const PhraseTable& table = ctx.phrases;
  int64_t parens = 0;
  for (int32_t i = 0; i < table.phrase_count; ++i) {
    const Phrase& line = table.phrases[i];
    // The format of a phrase line: name, tab, body, tab, comment, line feed.
    if (!write_field(file, form, line.name, parens) || std::fputc('\t', file) == EOF ||
        !write_field(file, form, line.body, parens) || !write_body_end(file, line.body, parens) ||
        std::fputc('\t', file) == EOF || !write_field(file, form, line.comment, parens) ||
        std::fputc('\n', file) == EOF) {
      return false;
    }
  }
  if (parens != 0 && !write_balance(file, parens)) return false;
  const Machine& m = ctx.machine;
  if (m.s_depth <= 0) return true;
  if (std::fprintf(file, "\n%c\t", form.section_mark) < 0) return false;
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

// The machine's bytes of a library in UTF-8, which holds every character of the machine's page.
std::string machine_to_utf8(std::string_view machine) {
  std::string utf8;
  utf8.reserve(machine.size());
  for (const char c : machine) {
    char encoded[kUtf8Max];
    const int n = cp850_to_utf8(static_cast<unsigned char>(c), encoded);
    utf8.append(encoded, static_cast<std::size_t>(n));
  }
  return utf8;
}

// The characters of a phrase that its saved form holds as '?', each once, in the order they
// first stand in the name, the body and the comment.
std::string changed_characters(const Phrase& p, const SaveForm& form) {
  std::string changed;
  for (const char* field : {p.name, p.body, p.comment}) {
    for (const char* c = field; *c; ++c) {
      if (*c != '?' && form.stored(*c) == '?' && changed.find(*c) == std::string::npos) {
        changed.push_back(*c);
      }
    }
  }
  return changed;
}

// Names a phrase that was saved with '?' in place of characters: the section sign and the y
// with diaeresis have their own message, as ever; any other characters are named one by one.
void report_changes(Context& ctx, const Phrase& p, const SaveForm& form) {
  const std::string changed = changed_characters(p, form);
  if (changed.empty()) return;
  if (changed.find_first_not_of("\xF5\x98") == std::string::npos) {
    print_format(ctx, "Phrase %s enregistree avec '?' a la place de '\xF5' ou '\x98'\n", p.name);
    return;
  }
  std::string listed;
  for (std::size_t i = 0; i < changed.size(); ++i) {
    if (i > 0) listed += i + 1 == changed.size() ? " ou " : ", ";
    listed += '\'';
    listed += changed[i];
    listed += '\'';
  }
  print(ctx, "Phrase ");
  print(ctx, p.name);
  print(ctx, " enregistree avec '?' a la place de ");
  print(ctx, listed);
  print(ctx, "\n");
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
      memory != nullptr && write_library(ctx, memory, save_form(ctx)) && std::fflush(memory) == 0;
  const bool utf8 = ctx.settings.save_encoding == FileEncoding::kUtf8;
  // A library in the ANSI page whose bytes all happen to make UTF-8 (a comment holding the two
  // letters whose ANSI bytes C3 A9 are the UTF-8 of one) would be read back as UTF-8. A line after
  // the phrases with a byte that UTF-8 cannot hold there keeps it in the ANSI page; the parser
  // passes over it as text between definitions. A library with a stack section never needs it:
  // its section sign alone is no UTF-8.
  if (written && !utf8 && text_is_utf8(text, size)) {
    written = std::fputs(kNotUtf8Line, memory) >= 0;
  }
  if (memory != nullptr) written = std::fclose(memory) == 0 && written;
  // In UTF-8 the library is made in the machine's bytes and each becomes its character; in the
  // ANSI page it is made in that page's bytes.
  const std::string_view made(text, written ? size : 0);
  const std::string saved = utf8 ? machine_to_utf8(made) : std::string();
  std::string kept_copy;
  written = written && save_text(file_system_name(name), utf8 ? saved : made, ctx.machine.stop_flag,
                                 kept_copy);
  std::free(text);
  if (!written) {
    print_format(ctx, "Ne peux ecrire dans %s\n", name);
    if (!kept_copy.empty()) {
      // The name as the file system gave it, in the machine's bytes for the message.
      kept_copy.resize(file_text_to_machine(kept_copy.data(), kept_copy.size()));
      print(ctx, "Copie de l'ancienne librairie : ");
      print(ctx, kept_copy);
      print(ctx, "\n");
    }
    return;
  }
  ctx.phrases.unsaved.fill(0);
  const SaveForm form = save_form(ctx);
  for (int32_t i = 0; i < ctx.phrases.phrase_count; ++i) {
    report_changes(ctx, ctx.phrases.phrases[i], form);
  }
  phrase_list(ctx);
}

}  // namespace zabo
