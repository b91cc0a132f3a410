#include "lookup/frame.hpp"

#include <new>
#include <string>

#include "console/colours.hpp"
#include "console/console.hpp"
#include "console/number_text.hpp"
#include "console/program_exit.hpp"
#include "console/signal_watch.hpp"
#include "console/terminal.hpp"
#include "console/tone_player.hpp"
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
  {
    // No signal handler cuts into the hand-back; a signal sent meanwhile is taken right
    // after it (by then with its default action: it ends the process).
    const console::SignalWatch::HandBack hand_back;
    terminal->Finish(console.screen());
  }
  // A break signal from outside ended the run or came while it ended: with the terminal
  // back, the program ends by that signal, so that whoever sent it sees it worked.
  console::SignalWatch::EndByReceivedBreakSignal();
  return status;
}

}  // namespace mirelka::lookup
