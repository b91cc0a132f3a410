// The answers to `mirelka --help` and `mirelka --version`.
#include "lookup/usage.hpp"

#include <cstring>

#include "console/write_all.hpp"
#include "failure/failure.hpp"
#include "format/gazetteer_format.hpp"
#include "lookup/failure_report.hpp"
#include "lookup/text_output.hpp"

namespace mirelka::lookup {

namespace {

// Code page 437: 0xFE is the small block of the screen's texts. "{name}" and "{max}" are
// the gazetteer's name and longest line.
constexpr std::string_view kHelp[] = {
    "usage: mirelka [TEXT...]",
    "",
    "Lists every line of the gazetteer {name} in the current directory that holds TEXT;",
    "small and capital letters, umlauts included, count as equal; letters code page 437",
    "lacks count as the close letters the gazetteer converter writes for them. On a",
    "terminal the lines are shown on an 80x25 colour screen (on 24 rows without its title",
    "bar) in pages of 19, with tones, and the number found is reported; without TEXT the",
    "program asks for it (\"ORT:\"). When standard output is not a terminal, or TERM is",
    "dumb, each matching line is written as a plain line of text instead.",
    "",
    "Keys:",
    "  any key         goes on at \"\xfe TASTE \xfe\" and ends the program after the summary",
    "  at \"ORT:\"       Backspace or Left erases a character, Esc all, Enter searches",
    "  Ctrl+\\          ends the program (so do SIGINT, SIGTERM, SIGHUP and SIGQUIT;",
    "                  a second signal or a hang-up ends it at once, wherever it is)",
    "",
    "Environment:",
    "  MIRELKA_COLOURS  exact, 256, 16 or none: how the screen's colours are sent",
    "  NO_COLOR         (not empty) no colours",
    "  TERM, COLORTERM  dumb: plain lines, as for a pipe; otherwise they and the",
    "                   terminal's own answers choose the colours",
    "  MIRELKA_THREADS  number of threads scanning {name} (1: one, in order)",
    "  LC_ALL, LC_CTYPE, LANG  the code set of arguments, keys and text (UTF-8, Latin-1)",
    "",
    "Exit status: 0 at the end; after a failure report (\"Error 53 at pgm-ctr: 4609\") the",
    "failure number: 15 a text over {max} bytes, 53 no {name} here, 75 {name} not",
    "readable; 2 no TEXT without a terminal; 128+N ended by signal N.",
    "",
    "mirelka --version shows the version. More in the manual: man mirelka.",
};

}  // namespace

// Only a sole argument counts: argc is 2 for the program name and one word, so `--help Ort` gives
// nothing, and argv[1] is not touched when it may be absent. The match is exact, case included.
std::optional<Information> RequestedInformation(int argc, const char* const* argv) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) return Information::kHelp;
  if (std::strcmp(argv[1], "--version") == 0) return Information::kVersion;
  return std::nullopt;
}

// Gathers the answer in a TextOutput on `fd` and returns 0 once it is written, or the failure's
// number when a write raises one. Other exceptions pass through to the caller.
int ShowInformation(Information information, std::string_view version, int fd, int error_fd,
                    const charset::GlyphTable& glyphs) {
  TextOutput out(fd, glyphs);
  try {
    if (information == Information::kHelp) {
      // WriteLine decodes from code page 437, so 0xFE comes out as a glyph in the locale's form,
      // and an empty entry becomes a blank line.
      for (const std::string_view line : kHelp) out.WriteLine(format::WithFormatFacts(line));
    } else {
      // WriteRaw neither decodes nor ends the line: `version` must already be in the locale's
      // text, and the line feed is written separately.
      out.WriteRaw("mirelka ");
      out.WriteRaw(version);
      out.WriteRaw("\n");
    }
    // TextOutput has no destructor that writes, so without this call buffered text would be lost.
    // It stands inside the try because a short answer meets its first write error here.
    out.Flush();
  } catch (const failure::Failure& failure) {
    // Written straight to `error_fd`, past the buffer whose write failed; the result is ignored,
    // so the number is returned either way.
    console::WriteAll(error_fd, FailureLine(failure));
    return failure.number;
  }
  return 0;
}

}  // namespace mirelka::lookup
