// The client IDs a study has shown so far, for telling a client met before
// from a new one: a few bytes per client, however long the IDs. Each ID is
// kept as a 46-bit fingerprint of its hash, in a table that doubles as the
// clients come (compact because a fingerprint's leading bits are its place
// in the table, and only the rest is stored): 5 to 11 bytes per ID, up to
// twice that for IDs made to collide. "Not seen" is certain; "seen"
// may be wrong, about once in 2^46 / (IDs held) new IDs, and is settled by
// whoever asks, by looking at the IDs themselves.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace gavrol::batch {

class SeenIds {
 public:
  SeenIds();

  // The hash fingerprints are taken from: SipHash-2-4 under a key drawn for
  // this table, so that no study can be written whose IDs collide (each
  // collision costs a look at the IDs themselves).
  std::uint64_t Hash(std::string_view id) const { return SipHash24(key_, id); }
  static std::uint64_t SipHash24(const std::uint64_t (&key)[2], std::string_view bytes);

  // Whether an ID of this hash may have been inserted.
  bool Perhaps(std::uint64_t hash) const;
  // Adds the ID of this hash (one Perhaps has answered false for).
  void Insert(std::uint64_t hash);

  std::size_t size() const { return count_ + crowded_.size(); }
  // The memory the table holds.
  std::size_t bytes() const {
    return slots_.size() * sizeof(std::uint32_t) + crowded_.size() * 4 * sizeof(std::uint64_t);
  }

 private:
  // A slot holds (remainder << 6) | (displacement + 1), 0 when empty; the
  // displacement from its home slot is at most 62, which the table's load
  // (at most 3/4, kept in order by Robin Hood placement) keeps far off.
  static constexpr int kFingerprintBits = 46;
  static constexpr int kFirstBits = 20;  // 2^20 slots (4 MiB) at first
  static constexpr std::uint32_t kDisplacementMask = 63;
  static constexpr int kLongestDisplacement = 62;

  std::uint64_t Fingerprint(std::uint64_t hash) const { return hash >> (64 - kFingerprintBits); }
  int RemainderBits() const { return kFingerprintBits - bits_; }
  void Place(std::uint64_t fingerprint);
  void Grow();

  std::uint64_t key_[2];
  std::vector<std::uint32_t> slots_;
  // Fingerprints that found no slot within reach of their home in a table
  // far from full: so many IDs of one hash prefix that doubling the table
  // would not part them (IDs made to collide, say). Kept whole, aside.
  std::unordered_set<std::uint64_t> crowded_;
  int bits_ = kFirstBits;
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace gavrol::batch
