// The program's run: start-up, the normal and quiet end, and the failure report.
#include "lookup/program_run.hpp"

#include <new>
#include <string>

#include "console/colours.hpp"
#include "console/console.hpp"
#include "console/program_exit.hpp"
#include "failure/catalogue.hpp"
#include "lookup/command_line.hpp"
#include "lookup/environment_settings.hpp"
#include "lookup/failure_report.hpp"
#include "lookup/flow.hpp"
#include "lookup/scan/gazetteer_opener.hpp"
#include "lookup/screen_texts.hpp"

namespace mirelka::lookup {

namespace {

constexpr int kReportForeground = console::colour::kLightGrey;
constexpr int kReportBackground = console::colour::kBlack;

// The one-line failure report below the cursor: "Error 53 at pgm-ctr: 4609". It is
// written without the break test, so a break pressed now cannot swallow it.
void WriteFailureReport(console::Console& console, const failure::Failure& failure) {
  console.DrainTones();
  console::Screen& screen = console.screen();
  screen.SetAttribute(console::ColoursToAttribute(kReportForeground, kReportBackground));
  screen.EndLine();
  screen.WriteText(FailureReport(failure));
}

// The lookup from its first step; every way out of it unwinds to RunProgram.
[[noreturn]] void RunFromStart(console::Console& console, int argc, const char* const* argv,
                               const charset::LocaleCodeSet& code_set) {
  // All program variables start empty; a break pressed during start-up ends the program
  // here.
  console.BreakTest();
  RunLookup(console, CommandLineText(argc, argv, code_set),
            scan::RealGazetteer([&console](int fd) { console.WaitReadable(fd); }));
}

}  // namespace

RunOutcome RunProgram(console::Console& console, int argc, const char* const* argv,
                      const charset::LocaleCodeSet& code_set) {
  // The settings chose coprocessor and adapter handling; nothing here has either.
  [[maybe_unused]] const EnvironmentSettings settings = ReadEnvironmentSettings();

  RunOutcome outcome;
  bool on_break = false;
  try {
    try {
      RunFromStart(console, argc, argv, code_set);
    } catch (const std::bad_alloc&) {
      failure::RaiseFailure(failure::kMemory, failure::site::kOutOfMemory);
    }
  } catch (const failure::Failure& failure) {
    WriteFailureReport(console, failure);
    outcome.status = failure.number;
    outcome.failure_line = FailureLine(failure);
  } catch (const console::ProgramEnd& end) {
    on_break = end.on_break;
  }
  // The end: queued tones finish before the terminal is given back, unless a break ended
  // the run or comes meanwhile.
  console.DrainTones(on_break);
  return outcome;
}

}  // namespace mirelka::lookup
