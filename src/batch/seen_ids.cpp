#include "batch/seen_ids.h"

#include <functional>
#include <new>

namespace gavrol::batch {

SeenIds::SeenIds() : slots_(std::size_t{1} << kFirstBits, 0), mask_(slots_.size() - 1) {}

std::uint64_t SeenIds::Hash(std::string_view id) {
  // The library's byte hash, then splitmix64's finish: the fingerprint is
  // the leading bits, which must be as well mixed as the rest.
  std::uint64_t h = std::hash<std::string_view>{}(id) + 0x9E3779B97F4A7C15ULL;
  h = (h ^ (h >> 30)) * 0xBF58476D1CE4E5B9ULL;
  h = (h ^ (h >> 27)) * 0x94D049BB133111EBULL;
  return h ^ (h >> 31);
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
