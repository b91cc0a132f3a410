// mirelka: a place-name lookup for the terminal; picks the screen, the plain output or the
// usage, and wires the console to the terminal and sound.
#include <unistd.h>

#include <optional>

#include "console/console.hpp"
#include "lookup/plain_lookup.hpp"
#include "lookup/program_run.hpp"
#include "lookup/scan/gazetteer_opener.hpp"
#include "lookup/usage.hpp"
#include "sound/tone_player.hpp"
#include "terminal/locale_encoding.hpp"
#include "terminal/signal_watch.hpp"
#include "terminal/standard_streams.hpp"
#include "terminal/terminal.hpp"

int main(int argc, char** argv) {
  using namespace mirelka;
  if (const std::optional<lookup::Information> asked = lookup::RequestedInformation(argc, argv)) {
    return lookup::ShowInformation(*asked, MIRELKA_VERSION, STDOUT_FILENO, STDERR_FILENO,
                                   terminal::LocaleIsUtf8());
  }
  // The screen needs a terminal to be seen on; anywhere else the matches are plain lines,
  // and the terminal (if there is one on the input) is left alone.
  if (isatty(STDOUT_FILENO) != 1) {
    lookup::PlainStreams streams;
    // Told before the repair puts /dev/null in its place, where the matches would vanish.
    streams.output_closed = terminal::StreamClosed(STDOUT_FILENO);
    terminal::OpenMissingStandardStreams();
    streams.utf8 = terminal::LocaleIsUtf8();
    return lookup::RunPlainLookup(argc, argv, scan::RealGazetteer(), streams);
  }

  // The terminal installs its signal handlers before raw mode and gives everything back
  // in its destructor; the player's thread is stopped by its own.
  const auto terminal = terminal::Terminal::Open();
  sound::TonePlayer tones(sound::OpenDefaultToneSink());
  console::Console console(*terminal, tones);
  console.screen().PlaceStartCursor(terminal->StartRow(), terminal->StartColumn());

  const int status = lookup::RunProgram(console, argc, argv);
  {
    // The terminal is given back with the last screen on display. No signal handler cuts
    // into it; a signal sent meanwhile is taken right after, with its default action.
    const terminal::SignalWatch::HoldSignals held;
    terminal->Finish();
  }
  // A break signal from outside ended the run or came while it ended: with the terminal
  // back, the program ends by that signal, so that whoever sent it sees it worked.
  terminal::SignalWatch::EndByReceivedBreakSignal();
  return status;
}
