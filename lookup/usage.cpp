// The answers to `mirelka --help` and `mirelka --version`.
#include "lookup/usage.hpp"

#include <cstring>

#include "console/program_exit.hpp"
#include "console/write_all.hpp"
#include "lookup/failure_reasons.hpp"
#include "lookup/text_output.hpp"

namespace mirelka::lookup {

namespace {

// Code page 437: 0xFE is the small block of the screen's texts.
constexpr std::string_view kHelp[] = {
    "usage: mirelka [TEXT...]",
    "",
    "Lists every line of the gazetteer GEO.### in the current directory that holds TEXT;",
    "small and capital letters, umlauts included, count as equal. On a terminal the lines",
    "are shown on an 80x25 colour screen in pages of 19, with tones, and the number found",
    "is reported; without TEXT the program asks for it (\"ORT:\"). When standard output is",
    "not a terminal, each matching line is written as a plain line of text instead.",
    "",
    "Keys:",
    "  any key         goes on at \"\xfe TASTE \xfe\" and ends the program after the summary",
    "  at \"ORT:\"       Backspace or Left erases a character, Esc all, Enter searches",
    "  Ctrl+\\          ends the program (so do SIGINT, SIGTERM, SIGHUP and SIGQUIT)",
    "",
    "Environment:",
    "  MIRELKA_COLOURS  exact, 256, 16 or none: how the screen's colours are sent",
    "  NO_COLOR         (not empty) no colours; so does TERM=dumb",
    "  MIRELKA_THREADS  number of threads scanning GEO.### (1: one, in order)",
    "  LC_ALL, LC_CTYPE, LANG  UTF-8 or not: glyphs or ASCII look-alikes",
    "",
    "Exit status: 0 at the end; after a failure report (\"Error 53 at pgm-ctr: 4609\") the",
    "failure number: 15 a text over 8174 bytes, 53 no GEO.### here, 75 GEO.### not",
    "readable; 2 no TEXT without a terminal; 128+N ended by signal N.",
    "",
    "mirelka --version shows the version. More in the manual: man mirelka.",
};

}  // namespace

std::optional<Information> RequestedInformation(int argc, const char* const* argv) {
  if (argc != 2) return std::nullopt;
  if (std::strcmp(argv[1], "--help") == 0) return Information::kHelp;
  if (std::strcmp(argv[1], "--version") == 0) return Information::kVersion;
  return std::nullopt;
}

int ShowInformation(Information information, std::string_view version, int fd, int error_fd,
                    bool utf8) {
  TextOutput out(fd, utf8);
  try {
    if (information == Information::kHelp) {
      for (const std::string_view line : kHelp) out.WriteLine(line);
    } else {
      out.WriteRaw("mirelka ");
      out.WriteRaw(version);
      out.WriteRaw("\n");
    }
    out.Flush();
  } catch (const Failure& failure) {
    console::WriteAll(error_fd, FailureLine(failure));
    return failure.number;
  }
  return 0;
}

}  // namespace mirelka::lookup
