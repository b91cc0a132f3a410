#include "lookup/frame.hpp"

#include <new>
#include <string>

#include "console/colours.hpp"
#include "console/console.hpp"
#include "console/number_text.hpp"
#include "console/program_exit.hpp"
#include "terminal/terminal.hpp"
#include "sound/tone_player.hpp"
#include "lookup/command_line.hpp"
#include "lookup/environment_settings.hpp"
#include "lookup/flow.hpp"

namespace mirelka::lookup {

namespace {

constexpr int kReportForeground = console::colour::kLightGrey;
constexpr int kReportBackground = console::colour::kBlack;

// The one-line failure report below the cursor: "Error 53 at pgm-ctr: 4609". It is
// written without the break test, so a break pressed now cannot swallow it.
void WriteFailureReport(console::Console& console, const Failure& failure) {
  console.DrainTones();
  console::Screen& screen = console.screen();
  screen.SetAttribute(console::ColoursToAttribute(kReportForeground, kReportBackground));
  screen.EndLine();
  std::string report = "Error" + console::NumberText(static_cast<std::int16_t>(failure.number));
  if (failure.position != 0) {
    report += " at pgm-ctr: " + std::to_string(failure.position);
  }
  screen.WriteText(report);
}

// The lookup from its first step; every way out of it unwinds to RunProgram.
[[noreturn]] void RunFromStart(console::Console& console, int argc, const char* const* argv) {
  // All program variables start empty; a break pressed during start-up ends the program
  // here.
  console.BreakTest();
  RunLookup(console, CommandLineText(argc, argv), RealGazetteer());
}

}  // namespace

int RunProgram(int argc, const char* const* argv) {
  // The settings chose coprocessor and adapter handling; nothing here has either.
  [[maybe_unused]] const EnvironmentSettings settings = ReadEnvironmentSettings();

  // The terminal installs its signal handlers before raw mode and gives everything back
  // in its destructor; the player's thread is stopped by its own.
  const auto terminal = console::Terminal::Open();
  console::TonePlayer tones(console::OpenDefaultToneSink());
  console::Console console(*terminal, tones);
  console.screen().PlaceStartCursor(terminal->StartRow(), terminal->StartColumn());

  int status = 0;
  try {
    try {
      RunFromStart(console, argc, argv);
    } catch (const std::bad_alloc&) {
      RaiseFailure(kFailureMemory, site::kOutOfMemory);
    }
  } catch (const Failure& failure) {
    WriteFailureReport(console, failure);
    status = failure.number;
  } catch (const ProgramEnd&) {
  }
  // The end: queued tones finish, then the terminal is given back with the last screen
  // on display.
  console.DrainTones();
  terminal->Finish(console.screen());
  return status;
}

}  // namespace mirelka::lookup
