// Tests of the scan options: the thread count from the environment's text, and the threads
// a file gets.
#include "lookup/scan/scan_options.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace mirelka::scan {
namespace {

TEST(ScanOptions, ThreadCountFromTheEnvironment) {
  const struct {
    const char* text;
    std::optional<unsigned> threads;
  } cases[] = {{"4", 4},
               {"1", 1},
               {"12", 12},
               {"0", std::nullopt},
               {"", std::nullopt},
               {"-2", std::nullopt},
               {"4x", std::nullopt},
               {" 4", std::nullopt},
               {"+4", std::nullopt},
               {nullptr, std::nullopt}};
  for (const auto& c : cases) {
    EXPECT_EQ(ParseThreadCount(c.text), c.threads) << (c.text ? c.text : "(unset)");
  }
  // Any count asked for is capped, so that memory stays bounded.
  EXPECT_EQ(ScanThreadsFor(ScanOptions{*ParseThreadCount("99999999999999"), 1, 1, 1}, 1),
            kMaxScanThreads);
  // By default, a small file gets no threads.
  EXPECT_EQ(ScanThreadsFor(ScanOptions{}, 1 << 20), 1u);
}

}  // namespace
}  // namespace mirelka::scan
