// Scans "GEO.###" in the current directory the way the listing does and prints the number
// of matching lines: scan_driver TEXT... (the arguments form the search text as on the
// program's command line; MIRELKA_THREADS as for the program).
#include <cstdio>

#include "console/program_exit.hpp"
#include "lookup/command_line.hpp"
#include "lookup/gazetteer_file.hpp"
#include "lookup/gazetteer_reader.hpp"
#include "lookup/matching.hpp"

int main(int argc, char** argv) {
  using namespace mirelka::lookup;
  try {
    const Matcher matcher(CommandLineText(argc, argv));
    GazetteerFile file;
    GazetteerReader reader(file, matcher, ScanOptionsFromEnvironment());
    long long matches = 0;
    while (reader.NextMatch(matcher)) ++matches;
    std::printf("%lld\n", matches);
  } catch (const mirelka::Failure& failure) {
    std::fprintf(stderr, "Error %d\n", failure.number);
    return 1;
  }
  return 0;
}
