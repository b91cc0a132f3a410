// mirelka: a place-name lookup for the terminal; wires the console to the terminal and sound.
#include "console/console.hpp"
#include "lookup/program_run.hpp"
#include "sound/tone_player.hpp"
#include "terminal/terminal.hpp"

int main(int argc, char** argv) {
  using namespace mirelka;
  // The terminal installs its signal handlers before raw mode and gives everything back
  // in its destructor; the player's thread is stopped by its own.
  const auto terminal = console::Terminal::Open();
  console::TonePlayer tones(console::OpenDefaultToneSink());
  console::Console console(*terminal, tones);
  console.screen().PlaceStartCursor(terminal->StartRow(), terminal->StartColumn());

  const int status = lookup::RunProgram(console, argc, argv);
  // The terminal is given back with the last screen on display.
  terminal->Finish(console.screen());
  return status;
}
