// The table of client IDs met: no ID inserted is ever missed, however the
// table grows, it answers "perhaps" for a new ID about as seldom as its
// fingerprints promise, and it stays within its bytes per client.
#include "batch/seen_ids.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace gavrol::batch {
namespace {

TEST(SeenIdsTest, EveryIdInsertedIsFoundThroughTwoDoublingsAndNewOnesSeldomAre) {
  SeenIds seen;
  std::mt19937_64 random(7);
  std::vector<std::uint64_t> hashes(3'000'000);
  for (auto& h : hashes) h = random();
  for (std::size_t i = 0; i < hashes.size(); ++i) {
    ASSERT_FALSE(seen.Perhaps(hashes[i]) && i < 1000) << i;  // new IDs, early on: never
    seen.Insert(hashes[i]);
  }
  std::size_t missed = 0;
  for (const auto h : hashes) missed += seen.Perhaps(h) ? 0 : 1;
  EXPECT_EQ(missed, 0u);
  EXPECT_EQ(seen.size(), hashes.size());
  // 46-bit fingerprints: one new ID in some 2^46 / 3 M (about 23 million)
  // looks met; among a million new ones, hardly any.
  std::size_t false_hits = 0;
  for (int i = 0; i < 1'000'000; ++i) false_hits += seen.Perhaps(random()) ? 1 : 0;
  EXPECT_LE(false_hits, 5u);
  // The documented bound: at most 11 bytes per client (the table is between
  // 3/8 and 3/4 full).
  EXPECT_LE(seen.bytes(), hashes.size() * 11);
}

TEST(SeenIdsTest, IdsCrowdedOnOneHomeAreAllKept) {
  // Hashes that share their leading 30 bits all want the same slot, in any
  // table of fewer than 2^30 slots: far more than a slot's reach of 62. The
  // table must neither lose them nor grow without end to part them.
  SeenIds seen;
  const std::uint64_t home = 0x5A5A5A5AULL << 34;
  std::vector<std::uint64_t> hashes;
  for (std::uint64_t i = 0; i < 200; ++i) hashes.push_back(home | (i << 18));
  // ... and a crowd of the next home, which the first pushes out of reach.
  for (std::uint64_t i = 0; i < 100; ++i) hashes.push_back((home + (1ULL << 44)) | (i << 18));
  for (const auto h : hashes) {
    ASSERT_FALSE(seen.Perhaps(h));
    seen.Insert(h);
  }
  for (const auto h : hashes) EXPECT_TRUE(seen.Perhaps(h)) << std::hex << h;
  EXPECT_FALSE(seen.Perhaps(home | (500ULL << 18)));
  EXPECT_EQ(seen.size(), hashes.size());
  EXPECT_LT(seen.bytes(), std::size_t{8} << 20);
}

TEST(SeenIdsTest, TheHashIsSipHash24UnderAKeyOfItsOwn) {
  // The reference vector of SipHash-2-4: key 00 01 ... 0f, message 00 01 ... 0e.
  const std::uint64_t key[2] = {0x0706050403020100ULL, 0x0F0E0D0C0B0A0908ULL};
  std::string message;
  for (char c = 0; c < 15; ++c) message += c;
  EXPECT_EQ(SeenIds::SipHash24(key, message), 0xA129CA6149BE45E5ULL);
  EXPECT_EQ(SeenIds::SipHash24(key, ""), 0x726FDB47DD0E0E31ULL);
  // Two tables key their hashes apart, so that IDs found to collide in one
  // run do not collide in the next.
  const SeenIds one, other;
  EXPECT_NE(one.Hash("C-0042"), other.Hash("C-0042"));
  EXPECT_EQ(one.Hash("C-0042"), one.Hash("C-0042"));
}

}  // namespace
}  // namespace gavrol::batch
