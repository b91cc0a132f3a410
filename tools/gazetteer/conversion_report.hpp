// What a conversion tells on standard error: bad lines as they are found, the places
// skipped, and the summary of counts at the end.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace mirelka::gazetteer {

// Shows the first bad lines with their input and line number; the rest are counted
// only, so that a wholly broken input of millions of lines does not flood the terminal.
class BadLineLog {
 public:
  static constexpr std::uint64_t kShown = 20;

  explicit BadLineLog(std::FILE* out) : out_(out) {}
  void Report(std::string_view input, std::uint64_t line, std::string_view reason);
  std::uint64_t count() const { return count_; }

 private:
  std::FILE* out_;
  std::uint64_t count_ = 0;
};

// Names the places that are left out for want of a name that fits a line, the first of
// them with their input, line number, geonameid and name; the rest are counted, and
// Finish tells how many more there were.
class SkippedPlaceLog {
 public:
  static constexpr std::uint64_t kShown = 20;

  explicit SkippedPlaceLog(std::FILE* out) : out_(out) {}
  // `name` is the dump's, in UTF-8: shown as it is, but on one line and without control
  // characters (Shown).
  void Report(std::string_view input, std::uint64_t line, std::string_view geonameid,
              std::string_view name, std::string_view reason);
  void Finish() const;
  std::uint64_t count() const { return count_; }

 private:
  std::FILE* out_;
  std::uint64_t count_ = 0;
};

struct SummaryRow {
  std::string label;
  std::uint64_t count;
  int depth = 0;  // indent: 0 for totals, 1 and 2 for their parts
};

// One row a line, the counts right-aligned in one column.
void WriteSummary(std::FILE* out, const std::vector<SummaryRow>& rows);

// "1 line", "2 lines": a count with its noun in agreement (English nouns in -s).
std::string Counted(std::uint64_t count, std::string_view noun);

// The last line of a run that wrote its file: where, how many lines and bytes.
void ReportWritten(std::FILE* out, const std::string& path, std::uint64_t lines,
                   std::uint64_t bytes);

}  // namespace mirelka::gazetteer
