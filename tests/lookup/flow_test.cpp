// Tests of the program's main sequence on a scripted console.
#include "lookup/flow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console/program_exit.hpp"
#include "failure/catalogue.hpp"
#include "tests/support/memory_source.hpp"
#include "tests/support/screen_attributes.hpp"
#include "tests/support/scripted_device.hpp"

namespace mirelka::lookup {
namespace {

using console::Key;
using testing::RowText;

using testing::kBar;
using testing::kGround;
using testing::kSummary;

// The gazetteer's bytes from lines joined with CR LF (and a last CR LF).
std::string Gazetteer(const std::vector<std::string>& lines) {
  std::string bytes;
  for (const auto& line : lines) bytes += line + "\r\n";
  return bytes;
}

std::vector<std::string> Places(int count, const std::string& stem = "Bonn") {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back(stem + " " + std::to_string(i));
  return lines;
}

std::string Summary(int count) {
  return "     \xfe " + std::to_string(count) + " ZUORDNUNG(EN) \xfe SUCHE BEENDET \xfe";
}

// One run of the lookup on the cell model; keys come from `keys`, and the run ends at
// the first key wait after they are used up (or at the summary's key).
struct LookupRun {
  testing::TestConsole tc;
  int opened = 0;
  std::optional<failure::Failure> failure;

  void Go(const std::string& command_line, const std::string& gazetteer) {
    const scan::GazetteerOpener open = [this, gazetteer] {
      ++opened;
      return std::make_unique<testing::MemorySource>(gazetteer);
    };
    try {
      RunLookup(tc.console, command_line, open);
    } catch (const console::ProgramEnd&) {
    } catch (const failure::Failure& f) {
      failure = f;
    }
  }
  const console::Screen& screen() const { return tc.console.screen(); }
  std::string Row(int row) const { return RowText(screen(), row); }
  // The row's text without its trailing blanks.
  std::string Text(int row) const {
    std::string text = Row(row);
    return text.erase(text.find_last_not_of(' ') + 1);
  }
  int PageFullTones() {
    int n = 0;
    for (const auto& tone : tc.Tones()) n += tone.frequency == 200 ? 1 : 0;
    return n;
  }
};

TEST(Flow, RowsAndSummaryPlaceByNumberOfMatches) {
  const struct {
    int matches;
    int others_after;  // lines after the last match that do not match
    int summary_row;
    int page_full_prompts;
  } cases[] = {
      {0, 0, 4, 0},    // an empty file: the listing screen and nothing on it
      {0, 3, 4, 0},    // nothing matches: row 3 stays empty
      {3, 0, 7, 0},    // rows 3 to 5
      {19, 0, 23, 0},  // a full page and the end of the file: no prompt
      {19, 1, 4, 1},   // a further line makes the page change; the new page stays empty
      {20, 0, 5, 1},   // the 20th match is row 3 of page 2
      {38, 0, 23, 1}, {39, 0, 5, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.matches);
    std::vector<std::string> lines = Places(c.matches);
    for (int i = 0; i < c.others_after; ++i) lines.push_back("K\x94ln");
    LookupRun run;
    for (int i = 0; i < c.page_full_prompts; ++i) run.tc.device.AddKeys({Key{'x', 0}});
    run.tc.device.AddKeys({Key{13, 0}});
    run.Go("bonn", Gazetteer(lines));
    ASSERT_FALSE(run.failure);
    EXPECT_EQ(run.Text(c.summary_row), Summary(c.matches));
    EXPECT_EQ(run.screen().At(c.summary_row, 1).attr, kSummary);
    // One empty row above the summary line, and row 2 empty on every page.
    EXPECT_EQ(run.Text(c.summary_row - 1), "");
    EXPECT_EQ(run.Text(2), "");
    EXPECT_EQ(run.PageFullTones(), c.page_full_prompts);
    EXPECT_EQ(run.screen().Row(), c.summary_row + 1);
    // The last page lists the matches after the last full page, from row 3 on.
    const int on_last_page = c.matches - 19 * c.page_full_prompts;
    for (int i = 1; i <= on_last_page; ++i) {
      EXPECT_EQ(run.Text(2 + i), "     Bonn " + std::to_string(19 * c.page_full_prompts + i));
    }
    EXPECT_EQ(run.Text(1), " MIRELKA");
    EXPECT_EQ(run.screen().At(1, 80).attr, kBar);
    EXPECT_EQ(run.screen().At(25, 80).attr, kBar);
  }
}

TEST(Flow, PageFullPromptWaitsBeforeTheLineAfterTheNineteenth) {
  std::vector<std::string> lines = Places(19);
  lines.push_back("Bonn 20");
  LookupRun run;
  std::vector<std::string> at_wait;
  run.tc.device.on_wait = [&](const console::Screen& s) {
    at_wait.push_back(RowText(s, 21) + "|" + RowText(s, 23));
  };
  run.tc.device.AddKeys({Key{0, console::scan_code::kF1}, Key{13, 0}});
  run.Go("BONN", Gazetteer(lines));
  ASSERT_EQ(at_wait.size(), 2u);
  // At the page-full prompt: the 19th row at row 21, the prompt at row 23.
  EXPECT_EQ(at_wait[0].substr(0, 12), "     Bonn 19");
  EXPECT_EQ(at_wait[0].substr(81, 15), "      \xfe TASTE \xfe");
  // After the key: the line read before the page change heads the new page.
  EXPECT_EQ(run.Text(3), "     Bonn 20");
  EXPECT_EQ(run.Text(5), Summary(20));
  EXPECT_EQ(run.screen().At(23, 1).attr, kGround);
}

TEST(Flow, LettersAndUmlautsMatchInEitherCase) {
  // Code page 437: ü is 0x81, Ü 0x9A.
  const std::string gazetteer = Gazetteer({"M\x81nchen 48", "M\x9aNCHEN", "Muenchen", "Bonn"});
  for (const std::string command_line : {"m\x81nchen", "M\x9aNCHEN", "M\x81nChEn"}) {
    SCOPED_TRACE(command_line);
    LookupRun run;
    run.tc.device.AddKeys({Key{13, 0}});
    run.Go(command_line, gazetteer);
    EXPECT_EQ(run.Text(3), "     M\x81nchen 48");
    EXPECT_EQ(run.Text(4), "     M\x9aNCHEN");
    EXPECT_EQ(run.Text(6), Summary(2));
  }
}

TEST(Flow, LongLinesTakeMoreRowsButCountAsOne) {
  const std::string seventy_five = "Bonn" + std::string(71, '.');
  const std::string ninety = "Bonn" + std::string(86, '-');
  LookupRun run;
  run.tc.device.AddKeys({Key{13, 0}});
  run.Go("BONN", Gazetteer({seventy_five, ninety, "Bonn"}));
  // 80 characters fill row 3; the EndLine after them leaves row 4 empty.
  EXPECT_EQ(run.Row(3), "     " + seventy_five);
  EXPECT_EQ(run.Text(4), "");
  // 95 characters: row 5 and 15 on row 6.
  EXPECT_EQ(run.Row(5), "     " + ninety.substr(0, 75));
  EXPECT_EQ(run.Text(6), ninety.substr(75));
  EXPECT_EQ(run.Text(7), "     Bonn");
  EXPECT_EQ(run.Text(9), Summary(3));
}

TEST(Flow, LongestLinesAreListedWithTheirBlanks) {
  // A valid line of 8174 bytes is listed whole, five blanks before it.
  const std::string longest = "Bonn" + std::string(8170, 'x');
  LookupRun run;
  run.tc.device.AddKeys({Key{13, 0}});
  run.Go("bonn", Gazetteer({longest}));
  EXPECT_FALSE(run.failure);
  // The row ends at row 24 (scrolling on the way); the summary follows a blank row and
  // its own EndLine scrolls once more.
  EXPECT_EQ(run.Text(21), std::string(19, 'x'));
  EXPECT_EQ(run.Text(23), Summary(1));
}

TEST(Flow, OverLongLineFailsWhereItIsReadEvenAtAPageChange) {
  std::vector<std::string> lines = Places(19);
  lines.push_back(std::string(8175, 'x'));
  LookupRun run;
  run.tc.device.AddKeys({Key{'x', 0}, Key{13, 0}});
  run.Go("bonn", Gazetteer(lines));
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->number, 15);
  // The line fails while it is read, before the page change: no tone, no prompt.
  EXPECT_EQ(run.PageFullTones(), 0);
  EXPECT_EQ(run.Text(23), "");
}

TEST(Flow, EmptyCommandLineAsksAndEnterAloneGoesToTheSummary) {
  LookupRun run;
  run.tc.device.AddKeys({Key{13, 0}, Key{13, 0}});
  run.Go("", "");
  EXPECT_EQ(run.opened, 0);
  EXPECT_EQ(run.Text(2), Summary(0));
  for (int row = 1; row <= 25; ++row) {
    if (row != 2) {
      EXPECT_EQ(run.Text(row), "") << row;
    }
  }
  EXPECT_EQ(run.screen().At(1, 1).attr, kGround);
  EXPECT_EQ(run.screen().At(25, 80).attr, kGround);
  ASSERT_FALSE(run.tc.Tones().empty());
  EXPECT_EQ(run.tc.Tones().back().frequency, 2000);
}

TEST(Flow, TypedSearchTextIsTheFirstFieldAsTyped) {
  using namespace std::string_literals;
  const std::string gazetteer = Gazetteer(
      {"K\x99LN", "K\x94ln am Rhein", "Bonn  Beuel", "Bonn-Beuel", "Halle, Saale", "Ort \0 Null"s});
  const struct {
    const char* what;
    std::string typed;  // Enter included
    std::vector<std::string> listed;
  } cases[] = {
      {"two blanks, then k\x94ln in small letters", "  k\x94ln\r", {"K\x99LN", "K\x94ln am Rhein"}},
      {"trailing blanks stay part of the text", "bonn  \r", {"Bonn  Beuel"}},
      {"the text before a comma", "bonn,halle\r", {"Bonn  Beuel", "Bonn-Beuel"}},
      {"a comma inside an unclosed quote", "\"e, s\r", {"Halle, Saale"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LookupRun run;
    run.tc.device.AddText(c.typed);
    run.tc.device.AddKeys({Key{13, 0}});
    run.Go("", gazetteer);
    ASSERT_FALSE(run.failure);
    EXPECT_EQ(run.opened, 1);
    EXPECT_EQ(run.Text(1), " MIRELKA");
    for (std::size_t i = 0; i < c.listed.size(); ++i) {
      EXPECT_EQ(run.Text(3 + static_cast<int>(i)), "     " + c.listed[i]);
    }
    const int summary_row = 4 + static_cast<int>(c.listed.size());
    EXPECT_EQ(run.Text(summary_row), Summary(static_cast<int>(c.listed.size())));
  }

  // Right arrow gives code 0: a text of one character, not empty, so the search runs.
  LookupRun run;
  run.tc.device.AddKeys({Key{0, console::scan_code::kRight}, Key{13, 0}, Key{13, 0}});
  run.Go("", gazetteer);
  EXPECT_EQ(run.opened, 1);
  EXPECT_EQ(run.Row(3).substr(0, 15), "     Ort \0 Null"s);
  EXPECT_EQ(run.Text(5), Summary(1));
}

TEST(Flow, BreakEndsAtTheNextTextOrKeyWaitWithoutWritingIt) {
  // The break test polls once per text written; the title and footer are the first two.
  std::vector<std::string> full_page = Places(19);
  full_page.push_back("Linz");
  std::vector<std::string> three_then_others = Places(3);
  for (int i = 0; i < 5; ++i) three_then_others.push_back("Linz");
  const struct {
    const char* what;
    std::vector<std::string> lines;
    int poll;  // the break arrives at this poll; 0: at the first key wait instead
    int last_listed_row;
    std::vector<int> tones;
    int waits;
  } cases[] = {
      {"at the first listed line", Places(3), 3, 2, {}, 0},
      {"at the page-full prompt's text", full_page, 22, 21, {200}, 0},
      {"at the page-full prompt's key wait", full_page, 0, 21, {200}, 1},
      // No further line matches: the scan reads on to the end, the summary tone is
      // queued, and the summary line is not written.
      {"at the summary line", three_then_others, 6, 5, {2000}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    LookupRun run;
    run.tc.device.AddKeys({Key{'x', 0}, Key{13, 0}});
    if (c.poll == 0) {
      run.tc.device.BreakAtNextWait();
    } else {
      run.tc.device.BreakAtPoll(c.poll);
    }
    run.Go("bonn", Gazetteer(c.lines));
    EXPECT_FALSE(run.failure);
    EXPECT_EQ(run.tc.device.waits, c.waits);
    // The listing stays as it was, and nothing follows it.
    EXPECT_EQ(run.Text(1), " MIRELKA");
    for (int row = 3; row <= c.last_listed_row; ++row) {
      EXPECT_EQ(run.Text(row), "     Bonn " + std::to_string(row - 2));
    }
    for (int row = c.last_listed_row + 1; row <= 24; ++row) {
      const bool prompt_shown = c.poll == 0 && row == 23;
      EXPECT_EQ(run.Text(row), prompt_shown ? "      \xfe TASTE \xfe" : "") << row;
    }
    std::vector<int> frequencies;
    for (const auto& tone : run.tc.Tones()) frequencies.push_back(tone.frequency);
    EXPECT_EQ(frequencies, c.tones);
  }
}

TEST(Flow, TheMatchAfter32767IsFailureSixBeforeItIsListed) {
  const int pages = 32767 / 19 + 1;
  LookupRun run;
  for (int i = 0; i < pages; ++i) run.tc.device.AddKeys({Key{' ', 0}});
  std::string bytes;
  for (int i = 0; i < 32768; ++i) bytes += "Bonn\r\n";
  run.Go("bonn", bytes);
  ASSERT_TRUE(run.failure);
  EXPECT_EQ(run.failure->number, 6);
  EXPECT_NE(run.failure->position, 0);
  // 32767 = 1724 full pages and 11 rows: the 32768th line never shows.
  EXPECT_EQ(run.Text(13), "     Bonn");
  EXPECT_EQ(run.Text(14), "");
}

TEST(Flow, MissingGazetteerFailsAfterTheListingScreen) {
  testing::TestConsole tc;
  const scan::GazetteerOpener open = []() -> std::unique_ptr<scan::ByteSource> {
    failure::RaiseFailure(53, failure::site::kOpenGazetteer);
  };
  try {
    RunLookup(tc.console, "BONN", open);
    FAIL();
  } catch (const failure::Failure& f) {
    EXPECT_EQ(f.number, 53);
  }
  EXPECT_EQ(RowText(tc.console.screen(), 1).substr(0, 8), " MIRELKA");
  EXPECT_EQ(tc.console.screen().Row(), 3);
}

}  // namespace
}  // namespace mirelka::lookup

namespace mirelka::lookup {
namespace {

TEST(Flow, ListingScreenIsShownBeforeTheGazetteerIsOpened) {
  testing::TestConsole tc;
  std::string shown_title;
  const std::string gazetteer = "Bonn\r\n";
  const scan::GazetteerOpener open = [&] {
    // Opening may block (a slow disk, a pipe): the user already sees the listing screen.
    shown_title = testing::RowText(tc.device.shown, 1).substr(0, 8);
    return std::make_unique<testing::MemorySource>(gazetteer);
  };
  tc.device.AddKeys({console::Key{13, 0}});
  try {
    RunLookup(tc.console, "BONN", open);
  } catch (const console::ProgramEnd&) {
  }
  EXPECT_EQ(shown_title, " MIRELKA");
}

}  // namespace
}  // namespace mirelka::lookup
