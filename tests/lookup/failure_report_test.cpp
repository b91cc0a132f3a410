// Tests of the failure report's text: on the screen, and as the line on standard error.
#include "lookup/failure_report.hpp"

#include <gtest/gtest.h>

#include "failure/catalogue.hpp"

namespace mirelka::lookup {
namespace {

TEST(FailureReport, NumberAndPositionAsTheScreenShowsThem) {
  EXPECT_EQ(FailureReport({53, failure::site::kOpenGazetteer}), "Error 53 at pgm-ctr: 4609");
  EXPECT_EQ(FailureReport({15, failure::site::kLineTooLong}), "Error 15 at pgm-ctr: 4612");
  EXPECT_EQ(FailureReport({255, 1}), "Error 255 at pgm-ctr: 1");
  // The numbers from 241 on have no position.
  EXPECT_EQ(FailureReport({242, 0}), "Error 242");
}

TEST(FailureLine, TheReportWithItsReasonOnOneLine) {
  EXPECT_EQ(FailureLine({53, failure::site::kOpenGazetteer}),
            "mirelka: Error 53 at pgm-ctr: 4609 (no GEO.### in the current directory)\n");
  EXPECT_EQ(FailureLine({242, 0}), "mirelka: Error 242 (out of memory)\n");
  EXPECT_EQ(FailureLine({99, 7}), "mirelka: Error 99 at pgm-ctr: 7 (the operation failed)\n");
}

}  // namespace
}  // namespace mirelka::lookup
