#include "core/setup_record.h"

#include <algorithm>

#include "core/numbers.h"

namespace gavrol {

SetupRecord SetupRecord::FromBytes(std::string_view bytes) {
  SetupRecord record;
  std::size_t n = std::min<std::size_t>(bytes.size(), kLength);
  for (std::size_t i = 0; i < n; ++i) record.bytes_[i] = static_cast<std::uint8_t>(bytes[i]);
  return record;
}

std::string SetupRecord::ToBytes() const { return std::string(bytes_.begin(), bytes_.end()); }

std::string SetupRecord::Text(int offset, int width) const {
  auto first = bytes_.begin() + offset;
  return std::string(first, first + width);
}

std::int16_t SetupRecord::Int(int offset) const {
  auto lo = static_cast<std::uint16_t>(bytes_[static_cast<std::size_t>(offset)]);
  auto hi = static_cast<std::uint16_t>(bytes_[static_cast<std::size_t>(offset) + 1]);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(lo | (hi << 8)));
}

void SetupRecord::SetText(int offset, int width, std::string_view value) {
  for (int i = 0; i < width; ++i) {
    auto c = i < static_cast<int>(value.size()) ? static_cast<std::uint8_t>(value[static_cast<std::size_t>(i)])
                                                : std::uint8_t{' '};
    bytes_[static_cast<std::size_t>(offset + i)] = c;
  }
}

void SetupRecord::SetInt(int offset, std::int16_t value) {
  auto u = static_cast<std::uint16_t>(value);
  bytes_[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(u & 0xFF);
  bytes_[static_cast<std::size_t>(offset) + 1] = static_cast<std::uint8_t>(u >> 8);
}

std::string PathSetting(std::string_view field) {
  return std::string(field.substr(0, field.find(' ')));
}

float WholeNumberField(std::string_view field) {
  return static_cast<float>(IntFloor(Val(field)));
}

std::string MergeChangedFields(std::string_view original, std::string_view ours,
                               std::string_view current) {
  // The fields as offsets and widths (see the accessors above).
  struct Field {
    std::size_t offset, width;
  };
  static constexpr Field kFields[] = {{0, 20},  {20, 1}, {21, 5}, {26, 3},  {29, 1},
                                      {30, 10}, {40, 2}, {42, 1}, {43, 1},  {44, 2},
                                      {46, 2},  {48, 2}, {50, 1}};
  const std::string before = SetupRecord::FromBytes(original).ToBytes();
  const std::string mine = SetupRecord::FromBytes(ours).ToBytes();
  const SetupRecord now_record = SetupRecord::FromBytes(current);
  if (!now_record.HasValidSignature()) return mine;
  std::string merged = now_record.ToBytes();
  for (const Field& f : kFields) {
    if (before.compare(f.offset, f.width, mine, f.offset, f.width) != 0) {
      merged.replace(f.offset, f.width, mine, f.offset, f.width);
    }
  }
  return merged;
}

}  // namespace gavrol
