// The zabo program: owns the records of the one interpreter, wires the Linux console to them,
// reads the command line and runs the scripts it names, then the session at the prompt.
#include <getopt.h>
#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "frontend/main_loop.h"
#include "frontend/script.h"
#include "io/colour.h"
#include "io/context.h"
#include "io/input.h"
#include "io/interrupt.h"
#include "library/text_files.h"
#include "linux/linux_console.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "platform/error_text.h"
#include "random/ranmar.h"
#include "version.h"

namespace {

// The records of the one interpreter live for the whole run; the machine and the phrase table
// are far too large for the stack.
zabo::Machine g_machine;
zabo::PhraseTable g_phrases;
zabo::ColourState g_colours;
zabo::RanmarState g_ranmar;
zabo::LinuxConsole g_console;

constexpr const char* kVersion = ZABO_PRODUCT "\n";
constexpr const char* kUsage = "Usage : zabo [-e LIGNE]... [-i] [-q] [FICHIER [ARG]...]\n";

// Exit statuses besides 0: a wrong command line or a file that cannot be read, as the shell's
// own tools do, and 128 plus the signal for a script that the user stopped.
constexpr int kStatusUsage = 2;
constexpr int kStatusSigInt = 128 + 2;
constexpr int kStatusSigQuit = 128 + 3;

// The environment variable that makes S write UTF-8, and the value that asks for it.
constexpr const char* kEncodingVariable = "ZABO_FILE_ENCODING";

struct CommandLine {
  std::vector<const char*> lines;  // the -e lines, in order
  const char* file;                // FILE, "-" for standard input, or null
  bool interactive;                // -i: the session follows the scripts
  bool quiet;                      // -q: no banner
  bool help;
  bool version;
  bool usage_error;
};

void print_usage(zabo::LinuxConsole& console) {
  std::string data = console.data_directory();
  std::string text = ZABO_PRODUCT
                     " - interprete interactif d'un petit langage a pile\n"
                     "\n" +
                     std::string(kUsage) +
                     "\n"
                     "Sans FICHIER ni -e, chaque ligne tapee apres l'invite \":- \" est executee "
                     "aussitot.\n"
                     "Avec FICHIER, ses lignes sont executees comme si elles etaient tapees, sans "
                     "invite ;\n"
                     "FICHIER \"-\" lit les lignes sur l'entree standard.\n"
                     "  -e LIGNE        execute LIGNE (l'option peut etre repetee), avant FICHIER\n"
                     "  -i              poursuit avec la session interactive apres FICHIER ou -e\n"
                     "  -q              pas de banniere au debut de la session\n"
                     "  -h, --help      affiche cette aide\n"
                     "  -V, --version   affiche la version\n"
                     "\n"
                     "A l'invite :\n"
                     "  H               affiche l'aide (zahelp.txt)\n"
                     "  L               charge une librairie de phrases (zalib par defaut)\n"
                     "  ?               montre les piles\n"
                     "  Q               quitte ZABO++\n"
                     "  Ctrl-C          arrete la machine en cours d'execution (Ctrl-\\ aussi) ;\n"
                     "                  a une question (I, L, P, S), l'abandonne\n"
                     "  Ctrl-D          fin de l'entree : quitte ZABO++ (un second Ctrl-D si des\n"
                     "                  phrases tapees ne sont pas enregistrees)\n"
                     "\n"
                     "Fichier d'aide et librairie standard : " +
                     data + "/zahelp.txt, " + data +
                     "/zalib.txt\n"
                     "Les fichiers sont cherches dans le repertoire courant, puis dans " +
                     data +
                     ".\n"
                     "Le manuel complet : man zabo\n";
  console.write_unconverted(text);
}

CommandLine parse_command_line(int argc, char** argv) {
  static constexpr option kLongOptions[] = {
      {"help", no_argument, nullptr, 'h'},
      {"version", no_argument, nullptr, 'V'},
      {nullptr, 0, nullptr, 0},
  };
  CommandLine cl{};
  // '+': options end at FILE, so the arguments after it are the script's own; ':' reports a
  // missing argument apart from an unknown option. getopt's own messages are in English.
  opterr = 0;
  for (int c; (c = getopt_long(argc, argv, "+:e:iqhV", kLongOptions, nullptr)) != -1;) {
    switch (c) {
      case 'e':
        cl.lines.push_back(optarg);
        break;
      case 'i':
        cl.interactive = true;
        break;
      case 'q':
        cl.quiet = true;
        break;
      case 'h':
        cl.help = true;
        break;
      case 'V':
        cl.version = true;
        break;
      case ':':
        std::fprintf(stderr, "zabo: l'option %s demande un argument\n", argv[optind - 1]);
        cl.usage_error = true;
        return cl;
      default:
        if (optopt != 0) {
          std::fprintf(stderr, "zabo: option inconnue : -%c\n", optopt);
        } else {
          std::fprintf(stderr, "zabo: option inconnue : %s\n", argv[optind - 1]);
        }
        cl.usage_error = true;
        return cl;
    }
  }
  if (optind < argc) cl.file = argv[optind];
  return cl;
}

// Opens FILE, or takes standard input for "-"; null after the message when it cannot be read.
std::FILE* open_script(const char* path) {
  if (std::strcmp(path, "-") == 0) return stdin;
  std::FILE* file = std::fopen(path, "rb");
  int error = errno;
  struct stat info {};
  if (file != nullptr && fstat(fileno(file), &info) == 0 && S_ISDIR(info.st_mode)) {
    std::fclose(file);
    file = nullptr;
    error = EISDIR;
  }
  if (file == nullptr) {
    std::fprintf(stderr, "zabo: impossible de lire %s : %s\n", path, zabo::error_text(error));
  }
  return file;
}

void choose_save_encoding(zabo::Settings& settings) {
  const char* wanted = std::getenv(kEncodingVariable);
  if (wanted == nullptr) return;
  std::string_view value(wanted);
  if (value == "utf-8" || value == "UTF-8" || value == "utf8" || value == "UTF8") {
    settings.save_encoding = zabo::FileEncoding::kUtf8;
  }
}

// Runs the -e lines, then FILE; returns the exit status when the program is to end there, or
// -1 when the session may follow.
int run_scripts(zabo::Context& ctx, const CommandLine& cl, zabo::LoadedText& file_text) {
  std::vector<std::string> texts;
  for (const char* line : cl.lines) {
    // Each line as typed, with its line end, in the machine's bytes.
    std::string text = std::string(line) + "\n";
    text.resize(zabo::file_text_to_machine(text.data(), text.size()));
    texts.push_back(std::move(text));
  }
  if (file_text.data != nullptr) {
    texts.emplace_back(
        zabo::script_without_interpreter_line(std::string_view(file_text.data, file_text.length)));
    zabo::release_text(file_text);
  }
  for (const std::string& text : texts) {
    switch (zabo::run_script(ctx, text)) {
      case zabo::ScriptEnd::kEndOfText:
        break;
      case zabo::ScriptEnd::kQuit:
        return 0;
      case zabo::ScriptEnd::kInterrupted:
        return zabo::interrupt_last_signal() == zabo::kSigBreak ? kStatusSigQuit : kStatusSigInt;
    }
  }
  return -1;
}

std::string_view phrase_name_at(const void* source, int index) {
  const auto& table = *static_cast<const zabo::PhraseTable*>(source);
  if (index < 0 || index >= table.phrase_count) return {};
  return table.phrases[index].name;
}

std::string_view phrase_comment_at(const void* source, int index) {
  const auto& table = *static_cast<const zabo::PhraseTable*>(source);
  if (index < 0 || index >= table.phrase_count) return {};
  std::string_view comment = table.phrases[index].comment;
  // Shown beside the name without the quotes it is written in.
  if (comment.starts_with('"')) comment.remove_prefix(1);
  if (comment.ends_with('"')) comment.remove_suffix(1);
  return comment;
}

// At a terminal the lines are edited, and Tab completes the names in the phrase table.
void start_line_editor() {
  g_console.set_completion_names(phrase_name_at, phrase_comment_at, &g_phrases);
  g_console.start_line_editor();
}

}  // namespace

int main(int argc, char** argv) {
  g_console.start();
  CommandLine cl = parse_command_line(argc, argv);
  if (cl.usage_error) {
    std::fputs(kUsage, stderr);
    std::fputs("Voir : zabo --help\n", stderr);
    g_console.exit_program(kStatusUsage);
  }
  if (cl.help) {
    print_usage(g_console);
    g_console.exit_program(0);
  }
  if (cl.version) {
    g_console.write_unconverted(kVersion);
    g_console.exit_program(0);
  }
  zabo::interrupt_bind(&g_machine.stop_flag);
  zabo::set_interrupt_callback(zabo::on_interrupt);
  zabo::Context ctx{g_machine, g_phrases, g_colours, g_ranmar, g_console};
  choose_save_encoding(ctx.settings);

  // The file is read whole before anything runs, so a name that is wrong costs nothing.
  zabo::LoadedText file_text{nullptr};
  if (cl.file != nullptr) {
    std::FILE* file = open_script(cl.file);
    if (file == nullptr) g_console.exit_program(kStatusUsage);
    bool interrupted = false;
    file_text = zabo::load_script_stream(ctx, cl.file, file, interrupted);
    // A script that cannot be had whole runs not at all, not even the -e lines before it.
    if (file_text.data == nullptr) {
      if (!interrupted) g_console.exit_program(kStatusUsage);
      g_console.exit_program(zabo::interrupt_last_signal() == zabo::kSigBreak ? kStatusSigQuit
                                                                              : kStatusSigInt);
    }
  }
  const bool scripted = cl.file != nullptr || !cl.lines.empty();
  if (scripted) {
    ctx.settings.interrupt_ends_reads = true;
    int status = run_scripts(ctx, cl, file_text);
    ctx.settings.interrupt_ends_reads = false;
    if (status >= 0 || !cl.interactive) g_console.exit_program(status >= 0 ? status : 0);
  }
  start_line_editor();
  int status = zabo::main_loop(ctx, zabo::kEndlessLoopLimit, !cl.quiet);
  g_console.exit_program(status);
  return status;
}
