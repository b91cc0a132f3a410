// The lookup without a screen, for scripts and pipes: each matching line of the
// gazetteer as one line of text on standard output, failures as one line on standard
// error. No keys, no tones, no terminal changes.
#pragma once

#include "charset/locale_code_set.hpp"
#include "lookup/scan/gazetteer_opener.hpp"

namespace mirelka::lookup {

// Exit status for a command line without a search text: there is no prompt to ask.
inline constexpr int kUsageStatus = 2;

struct PlainStreams {
  int output = 1;
  int error = 2;
  // The program was started with standard output closed: `output` leads nowhere (it was
  // opened on /dev/null only to keep the descriptor from being taken by another file).
  bool output_closed = false;
};

// Searches `argv`'s text in the gazetteer and writes every matching line, without the
// listing's indent, decoded from code page 437 into the locale's code set, each ended by a line
// feed; with standard output closed, the write failure before the gazetteer is opened. Returns
// the exit status: 0, the failure number after a failure (reported on the error stream), or
// kUsageStatus without a search text.
int RunPlainLookup(int argc, const char* const* argv, const scan::GazetteerOpener& open_gazetteer,
                   const PlainStreams& streams, const charset::LocaleCodeSet& code_set);

}  // namespace mirelka::lookup
