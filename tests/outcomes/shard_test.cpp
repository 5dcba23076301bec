#include "outcomes/shard.h"

#include <gtest/gtest.h>

#include <string>

namespace gavrol::outcomes {
namespace {

TEST(Shard, Fnv1a64ReferenceValues) {
  // The published FNV-1a 64-bit test vectors.
  EXPECT_EQ(Fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(Fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  EXPECT_EQ(Fnv1a64("foobar"), 0x85944171f73967e8ULL);
  // Bytes, not characters: UTF-8 IDs hash as their bytes (0xC3 0xA9).
  EXPECT_EQ(Fnv1a64("\xC3\xA9"), Fnv1a64(std::string{'\xC3', '\xA9'}));
}

TEST(Shard, EveryClientInExactlyOneShardAndTheShardsShareThem) {
  constexpr std::uint64_t kShards = 4;
  int counts[kShards + 1] = {};
  for (int i = 0; i < 4000; ++i) {
    const std::uint64_t shard = ShardOf("SITE01-" + std::to_string(i), kShards);
    ASSERT_GE(shard, 1u);
    ASSERT_LE(shard, kShards);
    ++counts[shard];
  }
  for (std::uint64_t k = 1; k <= kShards; ++k) EXPECT_NEAR(counts[k], 1000, 150) << k;
  EXPECT_EQ(ShardOf("foobar", 7), 1 + 0x85944171f73967e8ULL % 7);
  EXPECT_EQ(ShardOf("anything", 1), 1u);
}

}  // namespace
}  // namespace gavrol::outcomes
