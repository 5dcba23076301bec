// Telling a client met before from a new one, exactly, on any input: the
// check's "perhaps" is settled from the IDs, and settling it reads nothing
// of the input a second time when the input is a pipe.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "batch/client_stream.h"
#include "support/test_program.h"
#include "support_pipe.h"

namespace gavrol {
namespace {

using ::testing::HasSubstr;
using testing::NotingScorer;
using testing::PipeFeed;

// Every ID looks met before: each new client is settled from the IDs.
std::uint64_t SameHashForAll(std::string_view) { return 42; }

std::string Clients(int count, const std::string& extra = "") {
  std::string text = "client_id,value\n";
  for (int c = 0; c < count; ++c) text += "C" + std::to_string(c) + ",1\n";
  return text + extra;
}

struct Scored {
  batch::StreamResult result;
  long finished = 0;
  std::string messages;
};

Scored ScoreFrom(const std::string& path) {
  batch::CsvInput input(path);
  NotingScorer scorer;
  std::ostringstream messages;
  Scored scored;
  scored.result = batch::ScoreClients(input, scorer, {false, false, SameHashForAll}, messages);
  scored.finished = scorer.finished;
  scored.messages = messages.str();
  return scored;
}

Scored ScoreThroughPipe(const std::string& text) {
  bool given = false;
  PipeFeed feed([&](std::string& chunk) {
    if (given) return false;
    chunk = text;
    given = true;
    return true;
  });
  return ScoreFrom(feed.path());
}

Scored ScoreFile(const std::string& text) {
  testing::TempDir dir;
  testing::WriteFile(dir.path() / "in.csv", text);
  return ScoreFrom((dir.path() / "in.csv").string());
}

class ClientIdsTest : public ::testing::TestWithParam<bool> {
 protected:
  Scored Score(const std::string& text) {
    return GetParam() ? ScoreThroughPipe(text) : ScoreFile(text);
  }
};

TEST_P(ClientIdsTest, NewClientsThatLookMetBeforeAreAllScored) {
  const Scored scored = Score(Clients(400));
  EXPECT_EQ(scored.messages, "");
  EXPECT_FALSE(scored.result.stopped);
  EXPECT_EQ(scored.result.scored, 400);
  EXPECT_EQ(scored.finished, 400);
}

TEST_P(ClientIdsTest, AClientMetAgainStopsTheRunNamingItsFirstRow) {
  const Scored scored = Score(Clients(300, "C7,2\nC300,1\n"));
  EXPECT_THAT(scored.messages,
              HasSubstr(":302: client C7 appears again after other clients' rows (its rows begin "
                        "at line 9)"));
  EXPECT_TRUE(scored.result.stopped);
  EXPECT_TRUE(scored.result.beyond_keep_going);
  EXPECT_EQ(scored.finished, 300);
}

INSTANTIATE_TEST_SUITE_P(PipeAndFile, ClientIdsTest, ::testing::Values(true, false),
                         [](const auto& run) { return run.param ? "Pipe" : "File"; });

TEST(ClientIdsTest, WithNowhereToKeepThePipesIdsTheRunIsRefused) {
  const char* old = std::getenv("TMPDIR");
  const std::string saved = old != nullptr ? old : "";
  ::setenv("TMPDIR", "/nonexistent-gavrol-dir", 1);
  EXPECT_THROW(
      {
        try {
          ScoreThroughPipe(Clients(3));
        } catch (const batch::InputFileError& e) {
          EXPECT_THAT(e.what(), HasSubstr("/nonexistent-gavrol-dir (set TMPDIR"));
          throw;
        }
      },
      batch::InputFileError);
  if (old != nullptr) {
    ::setenv("TMPDIR", saved.c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

// The summary accounts for every client: the kinds that did not happen are
// left out, the others named with their counts.
TEST(SummaryTest, EveryKindOfClientIsCountedWhenThereIsOne) {
  batch::StreamResult result;
  result.scored = 1;
  EXPECT_EQ(batch::SummaryText(result), "1 client scored");
  result.scored = 7;
  result.refused = {"B", "", std::string(50, 'L')};
  result.insufficient = 2;
  result.other_shards = 10;
  EXPECT_EQ(batch::SummaryText(result),
            "7 clients scored, 3 refused: B, \"\", " + std::string(40, 'L') +
                "... (50 bytes), 2 with too little data to score, 10 left to other shards");
  EXPECT_EQ(result.clients(), 22);
}

}  // namespace
}  // namespace gavrol
