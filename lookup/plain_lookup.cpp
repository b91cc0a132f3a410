// The lookup without a screen, for scripts and pipes.
#include "lookup/plain_lookup.hpp"

#include <new>
#include <optional>
#include <string>
#include <string_view>

#include "console/pipe_signal_held.hpp"
#include "console/write_all.hpp"
#include "failure/catalogue.hpp"
#include "failure/failure.hpp"
#include "failure/system_errors.hpp"
#include "lookup/command_line.hpp"
#include "lookup/failure_report.hpp"
#include "lookup/scan/gazetteer_reader.hpp"
#include "lookup/scan/matching.hpp"
#include "lookup/text_output.hpp"

namespace mirelka::lookup {

namespace {

constexpr std::string_view kNoSearchText =
    "mirelka: no search text: without a terminal (or on TERM=dumb) there is no prompt to ask\n"
    "usage: mirelka TEXT...   (mirelka --help tells more)\n";

// Every matching line, in file order. There is no count to show here, so the screen's
// 16-bit count of matches (failure 6 at the 32768th) does not limit a script: a world
// gazetteer has far more lines with an "e".
void ListMatches(const std::string& search_text, const scan::GazetteerOpener& open_gazetteer,
                 TextOutput& out) {
  const std::unique_ptr<scan::ByteSource> file = open_gazetteer();
  const scan::Matcher matcher(search_text);
  // The scan threads write the lines in the output's form themselves; this thread only
  // writes their blocks out in file order.
  const charset::GlyphTable& glyphs = out.glyphs();
  const scan::MatchForm form{
      [&glyphs](char* to, std::string_view line) { return WriteTextLine(to, line, glyphs); },
      kLongestGlyph};
  const auto reader =
      scan::MakeGazetteerReader(*file, matcher, scan::ScanOptionsFromEnvironment(), &form);
  while (const std::optional<std::string_view> text = reader->NextMatchText(matcher, form)) {
    out.WriteBlock(*text);
  }
}

}  // namespace

int RunPlainLookup(int argc, const char* const* argv, const scan::GazetteerOpener& open_gazetteer,
                   const PlainStreams& streams, const charset::LocaleCodeSet& code_set) {
  TextOutput out(streams.output, code_set.Glyphs());
  try {
    try {
      const std::string search_text = scan::FoldCase(CommandLineText(argc, argv, code_set));
      if (search_text.empty()) {
        const console::PipeSignalHeld held;
        console::WriteAll(streams.error, kNoSearchText);
        return kUsageStatus;
      }
      // No line could be written: the failure of a write that fails for a reason of its
      // own, as on a full disk, told before the scan rather than after it. (The invalid
      // handle's failure would blame the program, which was given no output at all.)
      if (streams.output_closed) {
        failure::RaiseFailure(failure::FailureForSystemError(failure::kOtherSystemError),
                              failure::site::kWritePlainOutput);
      }
      ListMatches(search_text, open_gazetteer, out);
      out.Flush();
    } catch (const std::bad_alloc&) {
      failure::RaiseFailure(failure::kMemory, failure::site::kOutOfMemory);
    }
  } catch (const failure::Failure& failure) {
    // The lines found before the failure are kept; a failing output is not tried again.
    if (failure.position != failure::site::kWritePlainOutput) {
      try {
        out.Flush();
      } catch (const failure::Failure&) {
      }
    }
    const console::PipeSignalHeld held;
    console::WriteAll(streams.error, FailureLine(failure));
    return failure.number;
  }
  return 0;
}

}  // namespace mirelka::lookup
