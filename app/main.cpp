// mirelka: a place-name lookup for the terminal.
#include <unistd.h>

#include <optional>

#include "console/locale_encoding.hpp"
#include "console/standard_streams.hpp"
#include "lookup/frame.hpp"
#include "lookup/plain_lookup.hpp"
#include "lookup/usage.hpp"

int main(int argc, char** argv) {
  using namespace mirelka;
  if (const std::optional<lookup::Information> asked = lookup::RequestedInformation(argc, argv)) {
    return lookup::ShowInformation(*asked, MIRELKA_VERSION, STDOUT_FILENO, STDERR_FILENO,
                                   console::LocaleIsUtf8());
  }
  // The screen needs a terminal to be seen on; anywhere else the matches are plain lines.
  if (isatty(STDOUT_FILENO) != 1) {
    console::OpenMissingStandardStreams();
    lookup::PlainStreams streams;
    streams.utf8 = console::LocaleIsUtf8();
    return lookup::RunPlainLookup(argc, argv, lookup::RealGazetteer(), streams);
  }
  return lookup::RunProgram(argc, argv);
}
