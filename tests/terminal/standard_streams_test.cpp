// Tests of the closed standard streams: found, and opened on /dev/null.
#include "terminal/standard_streams.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace mirelka::terminal {
namespace {

// Standard input is closed for the test and given back after it.
TEST(StandardStreams, AClosedOneIsFoundAndOpenedOnDevNull) {
  const int saved = dup(STDIN_FILENO);
  ASSERT_GE(saved, 0);
  ASSERT_EQ(close(STDIN_FILENO), 0);
  const ClosedStreams closed = ClosedStandardStreams();
  OpenMissingStandardStreams(closed);
  struct stat opened {};
  const bool input_open = fstat(STDIN_FILENO, &opened) == 0;
  struct stat null {};
  ASSERT_EQ(stat("/dev/null", &null), 0);
  ASSERT_EQ(dup2(saved, STDIN_FILENO), STDIN_FILENO);
  close(saved);

  EXPECT_EQ(closed, (ClosedStreams{true, false, false}));
  ASSERT_TRUE(input_open);
  EXPECT_TRUE(S_ISCHR(opened.st_mode));
  EXPECT_EQ(opened.st_rdev, null.st_rdev);
  EXPECT_EQ(ClosedStandardStreams(), (ClosedStreams{false, false, false}));
}

}  // namespace
}  // namespace mirelka::terminal
