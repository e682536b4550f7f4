/*
 * Runs script text through run_script and script_without_interpreter_line. The lines of a script
 * run one after another with no prompt, and the script ends at Q, at the end of the text or at an
 * interrupt. A leading interpreter line is removed before anything runs.
 */
#include "frontend/script.h"

#include <gtest/gtest.h>

#include <string>

#include "io/interrupt.h"
#include "world.h"

namespace zabo::testing {

TEST(Script, LinesRunAsTypedWithoutPromptsUntilAQuit) {
  World w;
  // "Ab 7." defines a phrase. The unbalanced "1 (" line only prints a warning and runs none of its
  // bytes, so no 1 reaches S. Q ends the script before "9 !" is reached.
  EXPECT_EQ(run_script(w.ctx, "Ab 7.\n1 (\nAb !\n3\nQ\n9 !\n"), ScriptEnd::kQuit);
  EXPECT_EQ(w.platform.output, "Verifier les (..)\n7 \n");
  EXPECT_EQ(w.s(), (std::vector<Value>{7, 3}));
  World end;
  // A last line with no newline still runs, and the end of the text gives kEndOfText.
  EXPECT_EQ(run_script(end.ctx, "2 !"), ScriptEnd::kEndOfText);
  EXPECT_EQ(end.platform.output, "2 \n");
}

TEST(Script, AnInterruptEndsTheScriptAfterItsMessage) {
  const struct {
    const char* what;
    bool before;            // the interrupt came before the script started
    int interrupted_reads;  // or while a read waited
  } cases[] = {
      {"between two lines", true, 0},
      {"while I waits for its answer", false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    // Scripts run with reads that an interrupt ends, as the program runs them.
    w.ctx.settings.interrupt_ends_reads = true;
    w.platform.input = "5\n";
    w.platform.interrupt_next_reads = c.interrupted_reads;
    // Calling on_interrupt directly stands for a signal that arrived before the first line.
    if (c.before) on_interrupt(kSigInt);
    EXPECT_EQ(run_script(w.ctx, "I !\n8 !\n"), ScriptEnd::kInterrupted);
    const std::string question = c.before ? "" : "I: ";
    EXPECT_EQ(w.platform.output, question + "Arret de la machine ...\n");
    EXPECT_EQ(interrupt_last_signal(), kSigInt);
  }
}

// Only a first line that begins with "#!" is dropped, together with its newline. The same text
// further down, or after a blank, is kept.
TEST(Script, TheInterpreterLineIsLeftOut) {
  const struct {
    std::string_view text, body;
  } cases[] = {
      {"#!/usr/bin/env zabo\n1 !\n", "1 !\n"},
      {"#!/usr/bin/env zabo", ""},
      {"1 !\n#!x\n", "1 !\n#!x\n"},
      {" #!x\n", " #!x\n"},
      {"", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(script_without_interpreter_line(c.text), c.body) << c.text;
  }
}

}  // namespace zabo::testing
