// mirelka-gazetteer: makes a GEO.### for mirelka from a GeoNames dump or a UTF-8 text.
#include <cstdio>
#include <exception>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "tools/gazetteer/atomic_output.hpp"
#include "tools/gazetteer/command_line.hpp"
#include "tools/gazetteer/failure.hpp"

namespace {

// Turns the arguments into a command, runs it and maps the outcome to the exit status: 0 for
// success, 1 for a failure, 2 for unusable arguments. Help and version go to stdout, reports and
// errors to stderr. A job that fails throws, so Run reaches its last return only after a job has
// finished.
constexpr int kWritten = 0;
constexpr int kNotWritten = 1;
constexpr int kUsageError = 2;

int Run(const mirelka::gazetteer::Command& command) {
  using namespace mirelka::gazetteer;
  if (std::holds_alternative<ShowHelp>(command)) {
    std::fputs(HelpText().c_str(), stdout);
    // stdout may be buffered, so a write error can first show up at the flush.
    return std::fflush(stdout) == 0 ? kWritten : kNotWritten;
  }
  if (std::holds_alternative<ShowVersion>(command)) {
    std::fputs(VersionText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? kWritten : kNotWritten;
  }
  if (const auto* error = std::get_if<UsageError>(&command)) {
    std::fprintf(stderr, "mirelka-gazetteer: %s (see mirelka-gazetteer --help)\n",
                 error->reason.c_str());
    return kUsageError;
  }
  RemoveUnfinishedOutputOnSignals();
  if (const auto* job = std::get_if<GeonamesJob>(&command)) {
    RunGeonames(*job, stderr);
  } else {
    RunText(std::get<TextJob>(command), stderr);
  }
  return kWritten;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    // Skips the program name; with argc 0 the range is empty instead of running backwards.
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    return Run(mirelka::gazetteer::ParseCommandLine(args));
  } catch (const std::bad_alloc&) {
    std::fprintf(stderr, "mirelka-gazetteer: out of memory\n");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "mirelka-gazetteer: %s\n", error.what());
  }
  return kNotWritten;
}
