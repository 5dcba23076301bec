#include "batch/seen_ids.h"

#include <new>
#include <random>

namespace gavrol::batch {

SeenIds::SeenIds() : slots_(std::size_t{1} << kFirstBits, 0), mask_(slots_.size() - 1) {
  std::random_device random;
  for (std::uint64_t& k : key_) k = (std::uint64_t{random()} << 32) ^ random();
}

namespace {

constexpr std::uint64_t Rotl(std::uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

void SipRound(std::uint64_t (&v)[4]) {
  v[0] += v[1];
  v[1] = Rotl(v[1], 13) ^ v[0];
  v[0] = Rotl(v[0], 32);
  v[2] += v[3];
  v[3] = Rotl(v[3], 16) ^ v[2];
  v[0] += v[3];
  v[3] = Rotl(v[3], 21) ^ v[0];
  v[2] += v[1];
  v[1] = Rotl(v[1], 17) ^ v[2];
  v[2] = Rotl(v[2], 32);
}

}  // namespace

std::uint64_t SeenIds::SipHash24(const std::uint64_t (&key)[2], std::string_view bytes) {
  std::uint64_t v[4] = {key[0] ^ 0x736f6d6570736575ULL, key[1] ^ 0x646f72616e646f6dULL,
                        key[0] ^ 0x6c7967656e657261ULL, key[1] ^ 0x7465646279746573ULL};
  const auto byte = [&](std::size_t i) {
    return static_cast<std::uint64_t>(static_cast<unsigned char>(bytes[i]));
  };
  const std::size_t whole = bytes.size() - bytes.size() % 8;
  for (std::size_t i = 0; i < whole; i += 8) {
    std::uint64_t m = 0;
    for (int b = 0; b < 8; ++b) m |= byte(i + static_cast<std::size_t>(b)) << (8 * b);
    v[3] ^= m;
    SipRound(v);
    SipRound(v);
    v[0] ^= m;
  }
  std::uint64_t last = static_cast<std::uint64_t>(bytes.size() & 0xFF) << 56;
  for (std::size_t i = whole; i < bytes.size(); ++i) last |= byte(i) << (8 * (i - whole));
  v[3] ^= last;
  SipRound(v);
  SipRound(v);
  v[0] ^= last;
  v[2] ^= 0xFF;
  for (int r = 0; r < 4; ++r) SipRound(v);
  return v[0] ^ v[1] ^ v[2] ^ v[3];
}

bool SeenIds::Perhaps(std::uint64_t hash) const {
  const std::uint64_t fingerprint = Fingerprint(hash);
  const int r = RemainderBits();
  const auto remainder = static_cast<std::uint32_t>(fingerprint & ((std::uint64_t{1} << r) - 1));
  std::size_t i = static_cast<std::size_t>(fingerprint >> r);
  // The fingerprints of one home stand together, after those of earlier
  // homes: a slot nearer its own home than we are to ours ends the search.
  for (int d = 0; d <= kLongestDisplacement; ++d, i = (i + 1) & mask_) {
    const std::uint32_t slot = slots_[i];
    if (slot == 0) break;
    const int slot_d = static_cast<int>(slot & kDisplacementMask) - 1;
    if (slot_d < d) break;
    if (slot_d == d && (slot >> 6) == remainder) return true;
  }
  return !crowded_.empty() && crowded_.contains(fingerprint);
}

void SeenIds::Insert(std::uint64_t hash) {
  if ((count_ + 1) * 4 > slots_.size() * 3) Grow();
  Place(Fingerprint(hash));
}

void SeenIds::Place(std::uint64_t fingerprint) {
  for (;;) {
    const int r = RemainderBits();
    auto remainder = static_cast<std::uint32_t>(fingerprint & ((std::uint64_t{1} << r) - 1));
    std::size_t i = static_cast<std::size_t>(fingerprint >> r);
    int d = 0;
    for (; d <= kLongestDisplacement; ++d, i = (i + 1) & mask_) {
      const std::uint32_t slot = slots_[i];
      const auto mine = (remainder << 6) | static_cast<std::uint32_t>(d + 1);
      if (slot == 0) {
        slots_[i] = mine;
        ++count_;
        return;
      }
      const int slot_d = static_cast<int>(slot & kDisplacementMask) - 1;
      if (slot_d < d) {
        // Robin Hood: the one nearer its home moves on.
        slots_[i] = mine;
        remainder = slot >> 6;
        d = slot_d;
      }
    }
    // The fingerprint carried cannot be placed within reach of its home: a
    // larger table spreads the cluster, and it is placed there; unless the
    // table is far from full, when the cluster is of one prefix.
    const std::size_t home = (i - static_cast<std::size_t>(d)) & mask_;
    fingerprint = (static_cast<std::uint64_t>(home) << r) | remainder;
    if (count_ * 8 < slots_.size() * 3) {
      crowded_.insert(fingerprint);
      return;
    }
    Grow();
  }
}

void SeenIds::Grow() {
  if (bits_ + 1 >= kFingerprintBits) throw std::bad_alloc();
  std::vector<std::uint32_t> old(std::size_t{1} << (bits_ + 1), 0);
  old.swap(slots_);
  const std::size_t old_mask = mask_;
  const int old_r = RemainderBits();
  ++bits_;
  mask_ = slots_.size() - 1;
  count_ = 0;
  for (std::size_t i = 0; i < old.size(); ++i) {
    const std::uint32_t slot = old[i];
    if (slot == 0) continue;
    const auto d = static_cast<std::size_t>(slot & kDisplacementMask) - 1;
    const std::size_t home = (i - d) & old_mask;
    Place((static_cast<std::uint64_t>(home) << old_r) | (slot >> 6));
  }
}

}  // namespace gavrol::batch
