// mirelka: a place-name lookup for the terminal; picks the screen, the plain output or the
// usage, and wires the console to the terminal and sound.
#include <unistd.h>

#include <optional>

#include "charset/locale_code_set.hpp"
#include "console/console.hpp"
#include "console/pipe_signal_held.hpp"
#include "console/write_all.hpp"
#include "lookup/plain_lookup.hpp"
#include "lookup/program_run.hpp"
#include "lookup/scan/gazetteer_opener.hpp"
#include "lookup/screen_texts.hpp"
#include "lookup/screens.hpp"
#include "lookup/usage.hpp"
#include "sound/tone_player.hpp"
#include "terminal/signal_watch.hpp"
#include "terminal/standard_streams.hpp"
#include "terminal/terminal.hpp"

int main(int argc, char** argv) {
  using namespace mirelka;
  // Arguments, keys and text are in the locale's code set, found once.
  const charset::LocaleCodeSet code_set = charset::LocaleCodeSet::FromEnvironment();
  if (const std::optional<lookup::Information> asked = lookup::RequestedInformation(argc, argv)) {
    return lookup::ShowInformation(*asked, MIRELKA_VERSION, STDOUT_FILENO, STDERR_FILENO,
                                   code_set.Glyphs());
  }
  // The screen needs a terminal with cursor control to be seen on; anywhere else the
  // matches are plain lines, and the terminal (if there is one on the input) is left alone.
  if (isatty(STDOUT_FILENO) != 1 || terminal::TermIsDumb()) {
    lookup::PlainStreams streams;
    // Told before the repair puts /dev/null in its place, where the matches would vanish.
    const terminal::ClosedStreams closed = terminal::ClosedStandardStreams();
    streams.output_closed = closed[STDOUT_FILENO];
    terminal::OpenMissingStandardStreams(closed);
    return lookup::RunPlainLookup(argc, argv, scan::RealGazetteer(), streams, code_set);
  }

  // The terminal installs its signal handlers before raw mode and gives everything back
  // in its destructor; the player's thread is stopped by its own.
  const terminal::Presentation presentation{
      .plain_attribute = lookup::kGroundAttribute,
      .small_window_text = std::string(lookup::text::kSmallWindowText),
  };
  const auto terminal = terminal::Terminal::Open(presentation, code_set);
  sound::TonePlayer tones(sound::OpenDefaultToneSink());
  console::Console console(*terminal, tones);
  console.screen().PlaceStartCursor(terminal->StartRow(), terminal->StartColumn());

  const lookup::RunOutcome outcome = lookup::RunProgram(console, argc, argv, code_set);
  {
    // The terminal is given back with the last screen on display. No signal handler cuts
    // into it; a signal sent meanwhile is taken right after, with its default action.
    const terminal::SignalWatch::HoldSignals held;
    terminal->Finish();
  }
  // The screen's report says only the failure's number; below the screen, where the
  // shell's prompt would start, the same reason as in plain mode.
  // On a terminal, like the end's other writes, it waits only a moment for a terminal that
  // has stopped taking output.
  if (!outcome.failure_line.empty()) {
    const console::PipeSignalHeld held;
    if (isatty(STDERR_FILENO) == 1) {
      console::WriteAllWithin(STDERR_FILENO, outcome.failure_line, terminal::kEndWriteWaitMs);
    } else {
      console::WriteAll(STDERR_FILENO, outcome.failure_line);
    }
  }
  // A break signal from outside ended the run or came while it ended: with the terminal
  // back, the program ends by that signal, so that whoever sent it sees it worked.
  terminal::SignalWatch::EndByReceivedBreakSignal();
  return outcome.status;
}
