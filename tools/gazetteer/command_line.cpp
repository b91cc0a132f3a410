// Options of the two modes, checked before any file is touched.
#include "tools/gazetteer/command_line.hpp"

#include <algorithm>
#include <optional>

#include "format/gazetteer_format.hpp"
#include "tools/gazetteer/alternate_name_row.hpp"
#include "tools/gazetteer/geonames_row.hpp"
#include "tools/gazetteer/message_text.hpp"

namespace mirelka::gazetteer {

namespace {

// Empty items are kept, so the result has at least one: "DE,,AT" gives "DE", "" and "AT", and an
// empty list gives one empty item. AddFilter's length checks then refuse the empty ones instead of
// passing over a stray comma.
std::vector<std::string> SplitCommas(const std::string& list) {
  std::vector<std::string> items;
  std::size_t from = 0;
  for (;;) {
    const std::size_t comma = list.find(',', from);
    items.push_back(
        list.substr(from, comma == std::string::npos ? std::string::npos : comma - from));
    if (comma == std::string::npos) return items;
    from = comma + 1;
  }
}

// Plain ranges rather than isalpha, whose answer depends on the locale and which must not be given
// a negative char.
bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// Lets the filters be typed in small letters: AddFilter stores "de" as DE and "p" as P.
char Capital(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Fills `filter` from one option; a reason on error.
std::optional<std::string> AddFilter(const std::string& option, const std::string& value,
                                     GeonamesFilter& filter) {
  // The codes are appended, so a repeated option widens the list: --country DE --country AT is the
  // same as --country DE,AT.
  if (option == "--country") {
    for (const std::string& code : SplitCommas(value)) {
      if (code.size() != 2 || !IsAsciiLetter(code[0]) || !IsAsciiLetter(code[1])) {
        return "--country takes two-letter country codes (DE or DE,AT,CH), not '" + Shown(code) +
               "'";
      }
      filter.countries.push_back({Capital(code[0]), Capital(code[1])});
    }
    return std::nullopt;
  }
  if (option == "--class") {
    for (const std::string& c : SplitCommas(value)) {
      if (c.size() != 1 || !IsAsciiLetter(c[0])) {
        return "--class takes one-letter feature classes (P or P,A), not '" + Shown(c) + "'";
      }
      filter.classes.push_back(Capital(c[0]));
    }
    return std::nullopt;
  }
  // Only --min-population is left here, since ParseCommandLine passes on no option but the three
  // filters. A filter added there needs its own branch above this. When repeated, the last number
  // counts, unlike the lists.
  const std::optional<std::uint64_t> n = ParseWholeNumber(value);
  if (!n) return "--min-population takes a whole number, not '" + Shown(value) + "'";
  filter.min_population = *n;
  return std::nullopt;
}

}  // namespace

// `args` starts with the mode, without the program's name. The first problem found ends the
// parsing with a UsageError; otherwise the result is a job for the mode named, or a request for
// help or the version.
Command ParseCommandLine(const std::vector<std::string>& args) {
  // Help and version are looked for before anything is checked, so they win over a missing mode or
  // a wrong option elsewhere on the line. After "--" the same words are file names.
  for (const std::string& arg : args) {
    if (arg == "--") break;
    if (arg == "--help" || arg == "-h") return ShowHelp{};
    if (arg == "--version") return ShowVersion{};
  }
  if (args.empty()) return UsageError{"name a mode: geonames or text"};
  const std::string& mode = args[0];
  if (mode != "geonames" && mode != "text") {
    return UsageError{"unknown mode '" + Shown(mode) + "': geonames or text"};
  }
  const bool geonames = mode == "geonames";
  GeonamesFilter filter;
  std::vector<std::string> inputs;
  std::string output = format::kGazetteerName;
  std::optional<std::string> language, alternate_names;
  bool keep_names = false;
  bool options_done = false;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Inputs and options may be mixed in any order. A lone "-" is an input, standard input, and so
    // is everything after "--", which lets a file name begin with a hyphen.
    if (options_done || arg == "-" || arg.empty() || arg[0] != '-') {
      inputs.push_back(arg);
      continue;
    }
    if (arg == "--") {
      options_done = true;
      continue;
    }
    // --name=value, --name value, -o value or -ovalue.
    std::string name = arg;
    // No value and an empty value are kept apart: "--output=" sets an empty text, refused below as
    // a missing file name, while a bare "--output" takes the next argument.
    std::optional<std::string> value;
    if (arg.starts_with("--")) {
      // Only the first "=" divides, so --output=a=b names the file "a=b".
      if (const std::size_t eq = arg.find('='); eq != std::string::npos) {
        name = arg.substr(0, eq);
        value = arg.substr(eq + 1);
      }
    } else if (arg.size() > 2) {
      // The short form has no "=": -oout.txt gives "out.txt", but -o=out.txt gives "=out.txt".
      name = arg.substr(0, 2);
      value = arg.substr(2);
    }
    const bool is_filter = name == "--country" || name == "--class" || name == "--min-population";
    const bool is_names =
        name == "--language" || name == "--alternate-names" || name == "--keep-names";
    if (name != "-o" && name != "--output" && !is_filter && !is_names) {
      return UsageError{"unknown option '" + Shown(arg) + "'"};
    }
    if ((is_filter || is_names) && !geonames) {
      return UsageError{name + " is an option of the geonames mode"};
    }
    // Handled before a value is fetched, or the flag would swallow the argument after it, often
    // the INPUT.
    if (name == "--keep-names") {
      if (value) return UsageError{"--keep-names takes no value"};
      keep_names = true;
      continue;
    }
    if (!value) {
      if (i + 1 == args.size()) return UsageError{name + " needs a value"};
      // The next argument is taken even when it begins with a hyphen, so --alternate-names - reads
      // the table from standard input. The increment keeps the loop from seeing it again as an
      // input.
      value = args[++i];
    }
    if (name == "--language") {
      if (const auto reason = LanguageCodeProblem(*value)) return UsageError{*reason};
      language = *value;
    } else if (name == "--alternate-names") {
      if (value->empty()) return UsageError{"--alternate-names needs a file name"};
      alternate_names = *value;
    } else if (!is_filter) {
      // Only -o and --output get this far: the name options and the filters have branches of their
      // own. The last one given counts.
      if (value->empty()) return UsageError{"-o needs a file name"};
      if (*value == "-") return UsageError{"-o needs a file, not standard output"};
      output = *value;
    } else if (const auto reason = AddFilter(name, *value, filter)) {
      return UsageError{*reason};
    }
  }
  if (inputs.empty()) return UsageError{"name an INPUT file, or - for standard input"};
  // A second reading of standard input would find it at its end and look empty.
  if (std::count(inputs.begin(), inputs.end(), "-") + (alternate_names == "-" ? 1 : 0) > 1) {
    // The table counts along with the inputs: "--alternate-names - -" makes 1 + 1 = 2 and is
    // refused.
    return UsageError{"standard input (-) can be named only once"};
  }
  // The options that depend on each other are compared only after the loop, so their order on the
  // line does not matter.
  if (language && !alternate_names) {
    return UsageError{"--language needs --alternate-names FILE, the table its names come from"};
  }
  if (alternate_names && !language) {
    return UsageError{"--alternate-names needs --language CODE, the language of the names"};
  }
  // The two checks above leave `language` and `alternate_names` both set or both unset, so testing
  // one is enough here and where the job is filled.
  if (keep_names && !language) return UsageError{"--keep-names goes with --language"};
  if (geonames) {
    // `names` stays empty without --language, which tells the job to keep the dump's own names.
    GeonamesJob job{std::move(filter), std::move(inputs), std::move(output), std::nullopt};
    if (language) job.names = LanguageNames{*language, *alternate_names, keep_names};
    return job;
  }
  // Nothing is lost by leaving out the filter and the names: the loop has already refused those
  // options in text mode.
  return TextJob{std::move(inputs), std::move(output)};
}

// Plain ASCII, so that it reads the same in any locale's terminal.
std::string HelpText() {
  // The raw string ends at the first closing parenthesis followed directly by a double quote, so
  // the text must not contain that pair. Options are described here by hand; one added to
  // ParseCommandLine needs its lines here too.
  return format::WithFormatFacts(
      R"(Usage: mirelka-gazetteer geonames [--country CC[,CC...]] [--class C[,C...]]
                         [--min-population N]
                         [--language CODE --alternate-names FILE [--keep-names]]
                         [-o FILE] INPUT...
       mirelka-gazetteer text [-o FILE] INPUT...
       mirelka-gazetteer --help | --version

Makes a gazetteer file for mirelka: code page 437, CR LF line ends. It is
written to {name} in the current directory, or to FILE, whole or not at all:
an existing file stays as it was on any error or break. INPUT - is standard
input. A zip file (GeoNames ships cities500.zip, allCountries.zip, DE.zip, ...)
is read from inside, by path or on standard input, without unpacking it to disk.

geonames  reads a GeoNames dump (allCountries.txt, cities500.txt, DE.txt, ...):
          tab-separated UTF-8, 19 columns. One line a place, sorted as in a
          German phone book, each line once (o stands for the degree sign):
            Bonn                                    50o44' N   7o06' E
          A name with letters that code page 437 lacks gets close letters (l for
          a Polish l with stroke, C for a C with caron); where there are none,
          the asciiname column is used.
  --country CC[,CC...]   only these countries (ISO codes: DE, AT,CH)
  --class C[,C...]       only these feature classes (P: cities, towns, villages)
  --min-population N     only places of at least N inhabitants
  --language CODE        name each place in this language where GeoNames has a
                         name for it in that language (de, en, gsw, zh-CN)
  --alternate-names FILE the names by language: alternateNamesV2.zip (or .txt),
                         or one country's, such as alternatenames/DE.zip; read
                         after the dump
  --keep-names           write each renamed place's own name as a line too
text      keeps each line of a UTF-8 text (LF or CR LF line ends) as it is, in
          code page 437; characters without a close letter become ?.
  -o, --output FILE      write FILE instead of {name} (a symbolic link is
                         written through: its file is replaced, the link stays)

Bad lines (wrong column count, coordinates out of range, invalid UTF-8, over the
line length) are reported with their line numbers and skipped, as are places
without a name that fits a line (with their geonameid and name). A summary goes
to standard error. Exit status: 0 when the file was written, 1 when not, 2 for a
usage error.

German names for the world's places of 500 and more, from GeoNames' own files
(https://download.geonames.org/export/dump/):
  mirelka-gazetteer geonames --language de \
      --alternate-names alternateNamesV2.zip cities500.zip
  mirelka mailand         (Milan; Wien, Prag, Warschau, Peking alike)

Data made from GeoNames (https://www.geonames.org/) is licensed under CC BY 4.0:
say so where you pass the file on.
)");
}

// The std::string in front makes each + join text; two plain literals cannot be added.
std::string VersionText() { return std::string("mirelka-gazetteer ") + MIRELKA_VERSION + "\n"; }

}  // namespace mirelka::gazetteer
