// Lines of UTF-8 text to code page 437, streamed from input to output.
#include "tools/gazetteer/text_conversion.hpp"

#include <string_view>

#include "format/gazetteer_format.hpp"
#include "tools/gazetteer/atomic_output.hpp"
#include "tools/gazetteer/conversion_report.hpp"
#include "tools/gazetteer/failure.hpp"
#include "tools/gazetteer/line_reader.hpp"
#include "tools/gazetteer/transliteration.hpp"

namespace mirelka::gazetteer {

namespace {

// mirelka reads lines of up to this many bytes.
constexpr std::size_t kMaxLineBytes = format::kMaxLineLength;
// Every character gives at least one byte in code page 437, and the longest that
// composition makes one character of take about a dozen bytes of UTF-8: an input line
// over this many bytes is over the limit for certain, and is skipped without being held.
constexpr std::size_t kMaxInputLineBytes = 16 * kMaxLineBytes;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

}  // namespace

void RunText(const TextJob& job, std::FILE* log) {
  AtomicOutput output(job.output);
  Cp437Converter cp437;
  BadLineLog bad(log);
  std::uint64_t read = 0, written = 0, transliterated = 0, unmapped = 0, too_long = 0;

  for (const std::string& input : job.inputs) {
    LineReader reader(input, kMaxInputLineBytes);
    InputLine line;
    while (reader.Next(line)) {
      ++read;
      std::string_view text = line.text;
      // A byte order mark opens the text; it is no character of the first line.
      if (line.number == 1 && text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
      }
      const std::optional<Cp437Text> converted =
          line.too_long ? std::nullopt : cp437.FreeText(text);
      if (line.too_long || (converted && converted->bytes.size() > kMaxLineBytes)) {
        bad.Report(reader.name(), line.number,
                   format::WithFormatFacts("over {max} bytes in code page 437, skipped"));
        ++too_long;
        continue;
      }
      if (!converted) {
        bad.Report(reader.name(), line.number, "invalid UTF-8, skipped");
        continue;
      }
      if (converted->transliterated) ++transliterated;
      if (converted->unmapped > 0) ++unmapped;
      output.Write(converted->bytes);
      output.Write(format::kLineEnd);
      ++written;
    }
    if (reader.bytes_read() == 0) throw Failure(reader.name() + ": empty input");
  }

  const auto summary = [&] {
    WriteSummary(log, {
                          {"lines read", read, 0},
                          {"bad lines, skipped", bad.count(), 1},
                          {format::WithFormatFacts("over {max} bytes"), too_long, 2},
                          {"invalid UTF-8", bad.count() - too_long, 2},
                          {"lines with close letters for some characters", transliterated, 1},
                          {"lines with ? for characters code page 437 lacks", unmapped, 1},
                          {"lines written", written, 0},
                      });
  };
  if (written == 0) {
    summary();
    throw Failure("no line to write; " + output.name() + " is left as it was");
  }
  output.Commit();
  summary();
  ReportWritten(log, output.name(), written, output.bytes_written());
}

}  // namespace mirelka::gazetteer
