// The distribution screen's contact rows: the configured contact, placed
// inside the frame whatever its length, the other rows word for word.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "app/title_screen.h"
#include "support/app_program.h"

namespace gavrol {
namespace {

using testing::AppProgram;
using testing::Row;
using ::testing::HasSubstr;
using ::testing::Not;

TEST(DistributionTest, TheScreenGivesTheConfiguredContact) {
  AppProgram app;
  app.console.Type("x");
  DistributionInfo(app.program);
  auto row = [&](int r) { return Row(app.console, r); };
  EXPECT_THAT(row(10), HasSubstr("Correspondence:  " + std::string(ContactName())));
  EXPECT_THAT(row(10), HasSubstr("E-Mail"));
  EXPECT_THAT(row(11), HasSubstr(std::string(ContactEmail())));
  EXPECT_THAT(row(16), HasSubstr("Phone:  none; please write to the E-Mail address"));
  for (int r = 10; r <= 16; ++r) {
    EXPECT_THAT(row(r), Not(HasSubstr("none:"))) << r;
    EXPECT_THAT(row(r), Not(HasSubstr("README"))) << r;
  }
  // The rows the screen has always had, unchanged.
  EXPECT_THAT(row(2), HasSubstr("Please let us know of any comments or suggestions you have regarding"));
  EXPECT_THAT(row(18), HasSubstr("   Please use E-Mail if possible as it will get the quickest reply."));
  EXPECT_THAT(row(19), HasSubstr("   I can provide limited software support as time permits via E-mail"));
  EXPECT_THAT(row(21), HasSubstr("   Press any key to continue"));
}

TEST(DistributionTest, ContactRowsFitTheFrame) {
  struct Case {
    std::string name, email;
    int email_row, email_col;
    std::string email_shown;
  };
  const std::string long_email = "comments-and-error-reports@alcohol-research.example.org";
  const Case cases[] = {
      {"The Gavrol project", "dev@gavrol.invalid", 11, 54, "dev@gavrol.invalid"},
      // 26 characters still fit the right-hand column (54-79).
      {"Clinic", "abcdefghij@klmnopqrstu.xyz", 11, 54, "abcdefghij@klmnopqrstu.xyz"},
      {"Clinic", "abcdefghijk@klmnopqrstu.xyz", 13, 19, "abcdefghijk@klmnopqrstu.xyz"},
      {"Clinic", long_email, 13, 19, long_email},
      // Longer than the 61 columns from 19 to 79: cut at the frame.
      {"Clinic", std::string(70, 'a') + "@b.c", 13, 19, std::string(61, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.email);
    bool shown = false;
    for (const ScreenText& text : ContactRows(c.name, c.email)) {
      EXPECT_GE(text.row, 10);
      EXPECT_LE(text.row, 16);
      EXPECT_NE(text.row, 15);
      EXPECT_LE(text.col + static_cast<int>(text.text.size()) - 1, 79) << text.text;
      if (text.row == c.email_row && text.col == c.email_col) {
        EXPECT_EQ(text.text, c.email_shown);
        shown = true;
      }
    }
    EXPECT_TRUE(shown);
  }
  // A long name stops a blank short of the E-Mail heading (column 54).
  for (const ScreenText& text : ContactRows(std::string(60, 'N'), "a@b.c")) {
    if (text.row == 10 && text.col == 2) {
      EXPECT_EQ(2 + static_cast<int>(text.text.size()) - 1, 52);
    }
  }
}

}  // namespace
}  // namespace gavrol
