// Bad-line reports and the summary table.
#include "tools/gazetteer/conversion_report.hpp"

#include <algorithm>

#include "tools/gazetteer/message_text.hpp"

namespace mirelka::gazetteer {

// Counts before it checks the limit, so count() also covers the lines that were not shown;
// RunGeonames takes its summary figure from there.
void BadLineLog::Report(std::string_view input, std::uint64_t line, std::string_view reason) {
  ++count_;
  if (count_ > kShown) return;
  // A string_view need not end in a null byte, so each is printed with its length, which printf
  // wants as an int.
  std::fprintf(out_, "mirelka-gazetteer: %.*s:%llu: %.*s\n", static_cast<int>(input.size()),
               input.data(), static_cast<unsigned long long>(line), static_cast<int>(reason.size()),
               reason.data());
  // Follows the 20th report at once, so it appears even when no further bad line comes.
  if (count_ == kShown) {
    std::fprintf(out_, "mirelka-gazetteer: further bad lines are counted, not shown\n");
  }
}

void SkippedPlaceLog::Report(std::string_view input, std::uint64_t line, std::string_view geonameid,
                             std::string_view name, std::string_view reason) {
  if (++count_ > kShown) return;
  const std::string shown = Shown(name);
  std::fprintf(out_, "mirelka-gazetteer: %.*s:%llu: place %.*s \"%s\" skipped: %.*s\n",
               static_cast<int>(input.size()), input.data(), static_cast<unsigned long long>(line),
               static_cast<int>(geonameid.size()), geonameid.data(), shown.c_str(),
               static_cast<int>(reason.size()), reason.data());
}

void SkippedPlaceLog::Finish() const {
  // The test also keeps the unsigned difference from wrapping: 23 places skipped give 3 more, 20
  // or fewer print nothing.
  if (count_ > kShown) {
    std::fprintf(out_, "mirelka-gazetteer: %llu more places skipped, not shown\n",
                 static_cast<unsigned long long>(count_ - kShown));
  }
}

void WriteSummary(std::FILE* out, const std::vector<SummaryRow>& rows) {
  std::size_t width = 0;
  for (const auto& row : rows) {
    width = std::max(width, row.label.size() + 2 * static_cast<std::size_t>(row.depth));
  }
  for (const auto& row : rows) {
    // The indent comes out of the label's padding, so the counts line up. With a 10-letter label
    // at depth 0 and a 9-letter one at depth 2 the width is 13, and the pads are 13 and 9.
    const int pad = static_cast<int>(width - 2 * static_cast<std::size_t>(row.depth));
    std::fprintf(out, "%*s%-*s %12llu\n", 2 * row.depth, "", pad, row.label.c_str(),
                 static_cast<unsigned long long>(row.count));
  }
}

std::string Counted(std::uint64_t count, std::string_view noun) {
  std::string text = std::to_string(count) + " ";
  text += noun;
  // Zero takes the plural too: "0 lines".
  if (count != 1) text += 's';
  return text;
}

void ReportWritten(std::FILE* out, const std::string& path, std::uint64_t lines,
                   std::uint64_t bytes) {
  std::fprintf(out, "mirelka-gazetteer: wrote %s (%s, %s)\n", path.c_str(),
               Counted(lines, "line").c_str(), Counted(bytes, "byte").c_str());
}

}  // namespace mirelka::gazetteer
