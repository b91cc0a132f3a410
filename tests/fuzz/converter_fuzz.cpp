// Fuzzing of the gazetteer converter's rows and text: whatever the bytes of a GeoNames row
// or a line of free text, nothing the converter would write holds a control byte (a CR and
// 0x1A among them, which would end a line or the data for mirelka), and a place line of
// the geonames mode is at most 74 bytes. The input is split into lines at LF; each line is
// taken as a whole row, and its tab-separated pieces also fill the name, asciiname,
// latitude and longitude of a row that is otherwise well-formed, so that the names reach
// the transliteration and the coordinates their formatting. Each line is also taken as a
// row of the alternate-names table, whose name goes through the same conversion.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "tools/gazetteer/alternate_name_row.hpp"
#include "tools/gazetteer/coordinates.hpp"
#include "tools/gazetteer/geonames_conversion.hpp"
#include "tools/gazetteer/transliteration.hpp"

namespace {

using mirelka::gazetteer::Cp437Converter;
using mirelka::gazetteer::FormatPlaceLine;
using mirelka::gazetteer::GeonamesFilter;
using mirelka::gazetteer::kMaxPlaceLineBytes;
using mirelka::gazetteer::RowConverter;
using mirelka::gazetteer::RowOutcome;
using mirelka::gazetteer::SplitAlternateNameRow;

[[noreturn]] void Finding(const char* what, std::string_view input, std::string_view written) {
  std::fprintf(stderr, "finding: %s (input of %zu bytes, %zu written)\n", what, input.size(),
               written.size());
  std::abort();
}

// What mirelka takes as text: printable ASCII and the code page's upper half.
void CheckWritable(std::string_view written, std::string_view input, const char* what) {
  for (const char c : written) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) Finding(what, input, written);
  }
}

void CheckRow(RowConverter& converter, std::string_view row) {
  const RowOutcome outcome = converter.Convert(row);
  if (outcome.kind != RowOutcome::Kind::kPlace) return;
  if (outcome.line.size() > kMaxPlaceLineBytes)
    Finding("a place line over 74 bytes", row, outcome.line);
  CheckWritable(outcome.line, row, "a control byte in a place line");
}

// A row of the dump's 19 columns with the given name, asciiname and coordinates.
std::string RowWith(std::string_view name, std::string_view ascii_name, std::string_view latitude,
                    std::string_view longitude) {
  std::string row = "1\t";
  row += name;
  row += '\t';
  row += ascii_name;
  row += "\t\t";
  row += latitude;
  row += '\t';
  row += longitude;
  row += "\tP\tPPL\tDE\t\t\t\t\t\t1000\t\t\tEurope/Berlin\t2024-01-01";
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static RowConverter converter{GeonamesFilter{}};
  static Cp437Converter cp437;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  while (start <= input.size()) {
    std::size_t end = input.find('\n', start);
    if (end == std::string_view::npos) end = input.size();
    const std::string_view line = input.substr(start, end - start);
    start = end + 1;

    CheckRow(converter, line);
    // The line's pieces as the columns that are converted; the coordinates fall back to
    // valid ones when a piece is missing, so that the names are converted.
    std::string_view piece[4] = {line, "", "50.7", "7.1"};
    std::size_t from = 0;
    for (int i = 0; i < 4; ++i) {
      const std::size_t tab = line.find('\t', from);
      if (tab == std::string_view::npos) {
        if (i > 0) piece[i] = line.substr(from);
        break;
      }
      piece[i] = line.substr(from, tab - from);
      from = tab + 1;
    }
    CheckRow(converter, RowWith(piece[0], piece[1], piece[2], piece[3]));

    if (const auto name = cp437.PlaceName(line)) {
      CheckWritable(name->bytes, line, "a control byte in a place name");
    }
    // A name from the alternate-names table, placed in a line as the geonames mode does.
    std::string reason;
    if (const auto alternate = SplitAlternateNameRow(line, reason)) {
      if (const auto name = cp437.PlaceName(alternate->name)) {
        if (const auto placed = FormatPlaceLine(name->bytes, -89.99, -179.99)) {
          if (placed->size() > kMaxPlaceLineBytes) {
            Finding("a line of a table's name over 74 bytes", line, *placed);
          }
          CheckWritable(*placed, line, "a control byte in a line of a table's name");
        }
      }
    }
    if (const auto text = cp437.FreeText(line)) {
      CheckWritable(text->bytes, line, "a control byte in a line of text");
    }
    if (end == input.size()) break;
  }
  return 0;
}
