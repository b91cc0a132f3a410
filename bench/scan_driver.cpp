// Scans "GEO.###" in the current directory the way the listing does and prints the number
// of matching lines: scan_driver TEXT... (the arguments form the search text as on the
// program's command line; MIRELKA_THREADS as for the program).
#include <cstdio>

#include "failure/failure.hpp"
#include "lookup/command_line.hpp"
#include "lookup/scan/gazetteer_file.hpp"
#include "lookup/scan/gazetteer_reader.hpp"
#include "lookup/scan/matching.hpp"

int main(int argc, char** argv) {
  using namespace mirelka;
  try {
    const scan::Matcher matcher(
        lookup::CommandLineText(argc, argv, charset::LocaleCodeSet::FromEnvironment()));
    scan::GazetteerFile file;
    const auto reader =
        scan::MakeGazetteerReader(file, matcher, scan::ScanOptionsFromEnvironment());
    long long matches = 0;
    while (reader->NextMatch(matcher)) ++matches;
    std::printf("%lld\n", matches);
  } catch (const mirelka::failure::Failure& failure) {
    std::fprintf(stderr, "Error %d\n", failure.number);
    return 1;
  }
  return 0;
}
