// A study of millions of clients streamed through a pipe, as
// `cat study.csv | gavrol-batch weekly -` streams it: every client reaches
// scoring, once, and none is refused; the check for a client met before
// settles its rare "perhaps" without reading the pipe again.
#include <gtest/gtest.h>

#include <chrono>
#include <sstream>

#include "../batch/support_pipe.h"

namespace gavrol {
namespace {

TEST(BatchStreamTest, TwoMillionClientsThroughAPipeAreAllScored) {
  constexpr long kClients = 2'000'000;
  long next = 0;
  testing::PipeFeed feed([&](std::string& chunk) {
    if (next == 0) chunk = "client_id,value\n";
    if (next == kClients) return false;
    for (const long end = std::min(kClients, next + 20000); next < end; ++next) {
      chunk += 'S';
      chunk += std::to_string(next);
      chunk += ",1\n";
    }
    return true;
  });
  batch::CsvInput input(feed.path());
  testing::NotingScorer scorer;
  std::ostringstream messages;
  const auto start = std::chrono::steady_clock::now();
  const batch::StreamResult result = batch::ScoreClients(input, scorer, {}, messages);
  const auto seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_EQ(messages.str(), "");
  EXPECT_FALSE(result.stopped);
  EXPECT_TRUE(result.refused.empty());
  EXPECT_EQ(result.scored, kClients);
  EXPECT_EQ(scorer.finished, kClients);
  EXPECT_EQ(scorer.last, "S" + std::to_string(kClients - 1));
  RecordProperty("seconds", std::to_string(seconds));
}

}  // namespace
}  // namespace gavrol
