// Splitting a study between the machines of a cluster with no splitting step:
// each machine scores the clients whose ID hashes to its shard, and every
// client falls in exactly one shard whatever order the file is in.
#pragma once

#include <cstdint>
#include <string_view>

namespace gavrol::outcomes {

// FNV-1a, 64 bits, over the bytes of `text`.
constexpr std::uint64_t Fnv1a64(std::string_view text) {
  std::uint64_t hash = 0xcbf29ce484222325ULL;
  for (char c : text) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 0x100000001b3ULL;
  }
  return hash;
}

// The shard, 1 to `shards`, of a client ID.
constexpr std::uint64_t ShardOf(std::string_view client_id, std::uint64_t shards) {
  return 1 + Fnv1a64(client_id) % shards;
}

}  // namespace gavrol::outcomes
