// The zabo program: owns the records of the one interpreter, wires the Linux console to them and
// starts the read-run loop.
#include <cstring>
#include <string>

#include "frontend/main_loop.h"
#include "io/colour.h"
#include "io/context.h"
#include "io/interrupt.h"
#include "machine/machine.h"
#include "machine/phrase_table.h"
#include "platform/linux_console.h"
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

void print_usage(zabo::LinuxConsole& console) {
  std::string data = console.data_directory();
  std::string text = ZABO_PRODUCT
                     " - interprete interactif d'un petit langage a pile\n"
                     "\n"
                     "Usage : zabo [--help | --version]\n"
                     "\n"
                     "Chaque ligne tapee apres l'invite \":- \" est executee aussitot.\n"
                     "  H            affiche l'aide (zahelp.txt)\n"
                     "  L            charge une librairie de phrases (zalib par defaut)\n"
                     "  ?            montre les piles\n"
                     "  Q            quitte ZABO++\n"
                     "  Ctrl-C       arrete la machine en cours d'execution (Ctrl-\\ aussi)\n"
                     "  Ctrl-D       fin de l'entree : quitte ZABO++\n"
                     "\n"
                     "Fichier d'aide et librairie standard : " +
                     data + "/zahelp.txt, " + data +
                     "/zalib.txt\n"
                     "Les fichiers sont cherches dans le repertoire courant, puis dans " +
                     data + ".\n";
  console.write_unconverted(text);
}

}  // namespace

int main(int argc, char** argv) {
  g_console.start();
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--version") == 0) {
      g_console.write_unconverted(kVersion);
      g_console.exit_program(0);
    }
    if (std::strcmp(argv[i], "--help") == 0) {
      print_usage(g_console);
      g_console.exit_program(0);
    }
    // Any other argument is ignored, as the program always did.
  }
  zabo::interrupt_bind(&g_machine.stop_flag);
  zabo::set_interrupt_callback(zabo::on_interrupt);
  zabo::Context ctx{g_machine, g_phrases, g_colours, g_ranmar, g_console};
  int status = zabo::main_loop(ctx);
  g_console.exit_program(status);
  return status;
}
