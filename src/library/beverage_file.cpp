#include "library/beverage_file.h"

#include <vector>

#include <bit>
#include <cstdint>
#include <utility>

namespace gavrol {

namespace {

constexpr std::size_t kNameLength = kBeverageNameLength;
constexpr std::size_t kContentOffset = kNameLength;
constexpr std::size_t kPaddingOffset = kContentOffset + 4;

// Byte `i` of a stored record; bytes past its end read as zeros.
unsigned char ByteAt(std::string_view bytes, std::size_t i) {
  return i < bytes.size() ? static_cast<unsigned char>(bytes[i]) : 0;
}

// Name a is greater than name b, over all 40 bytes by unsigned value, so that
// code page 437 letters above 127 and the free marker 255 sort high.
bool NameGreater(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < kNameLength; ++i) {
    const unsigned char x = ByteAt(a, i);
    const unsigned char y = ByteAt(b, i);
    if (x != y) return x > y;
  }
  return false;
}

}  // namespace

std::string EncodeBeverage(const BeverageRecord& record) {
  std::string bytes(kBeverageRecordLength, ' ');
  std::string_view name = record.BeverageName;
  name = name.substr(0, kNameLength);
  bytes.replace(0, name.size(), name);
  const auto bits = std::bit_cast<std::uint32_t>(record.AlcoholContent);
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[kContentOffset + i] = static_cast<char>((bits >> (8 * i)) & 0xFFu);
  }
  bytes[kPaddingOffset] = ' ';
  return bytes;
}

BeverageRecord DecodeBeverage(std::string_view bytes) {
  BeverageRecord record;
  record.BeverageName.resize(kNameLength);
  for (std::size_t i = 0; i < kNameLength; ++i) {
    record.BeverageName[i] = static_cast<char>(ByteAt(bytes, i));
  }
  std::uint32_t bits = 0;
  for (std::size_t i = 0; i < 4; ++i) {
    bits |= static_cast<std::uint32_t>(ByteAt(bytes, kContentOffset + i)) << (8 * i);
  }
  record.AlcoholContent = std::bit_cast<float>(bits);
  return record;
}

BeverageRecord FreeBeverage() {
  BeverageRecord record;
  record.BeverageName = std::string(1, static_cast<char>(kFreeSlotMarker)) +
                        std::string(kNameLength - 1, ' ');
  record.AlcoholContent = 0.0f;
  return record;
}

bool IsFree(std::string_view name_or_record) {
  return !name_or_record.empty() &&
         static_cast<unsigned char>(name_or_record.front()) == kFreeSlotMarker;
}

std::optional<int> FirstFreeRecord(const LibraryRecords& records) {
  for (std::size_t i = 0; i < records.size(); ++i) {
    if (IsFree(records[i])) return static_cast<int>(i) + 1;
  }
  return std::nullopt;
}

int SortLibraryRecords(LibraryRecords& records, const SortPassReport& after_pass) {
  int pass = 0;
  bool exchanged;
  do {
    exchanged = false;
    for (std::size_t i = 0; i + 1 < records.size(); ++i) {
      if (NameGreater(records[i], records[i + 1])) {
        std::swap(records[i], records[i + 1]);
        exchanged = true;
      }
    }
    if (after_pass) after_pass(pass);
    ++pass;
  } while (exchanged);
  return pass;
}

RecordFile OpenLibrary(FileSystem& files, const std::string& path) {
  return files.OpenRecords(path, kBeverageRecordLength);
}

BeverageRecord ReadBeverage(RecordFile& file, int number) {
  return DecodeBeverage(file.Read(number));
}

void WriteBeverage(RecordFile& file, int number, const BeverageRecord& record) {
  file.Write(number, EncodeBeverage(record));
}

LibraryRecords LoadLibrary(RecordFile& file) {
  LibraryRecords records;
  for (int n = 1; n <= kLibrarySlots; ++n) {
    std::string& record = records[static_cast<std::size_t>(n - 1)];
    record = file.Read(n);
    record.resize(kBeverageRecordLength, '\0');
  }
  return records;
}

std::string LibraryBytes(const LibraryRecords& records) {
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(kLibrarySlots) * kBeverageRecordLength);
  for (const std::string& record : records) {
    std::string whole = record.substr(0, kBeverageRecordLength);
    whole.resize(kBeverageRecordLength, '\0');
    bytes += whole;
  }
  return bytes;
}

LibraryRecords LibraryFromBytes(std::string_view bytes) {
  LibraryRecords records;
  for (std::size_t n = 0; n < records.size(); ++n) {
    const std::size_t at = n * kBeverageRecordLength;
    std::string& record = records[n];
    record = at < bytes.size() ? std::string(bytes.substr(at, kBeverageRecordLength)) : std::string();
    record.resize(kBeverageRecordLength, '\0');
  }
  return records;
}

bool AddToLibrary(FileSystem& files, const std::string& path, const BeverageRecord& record) {
  bool full = false;
  files.EditRecords(path, kBeverageRecordLength, [&](const std::string& current) {
    std::vector<RecordWrite> writes;
    const std::optional<int> slot = FirstFreeRecord(LibraryFromBytes(current));
    full = !slot;
    if (slot) writes.push_back({*slot, EncodeBeverage(record)});
    return writes;
  });
  return !full;
}

void ReplaceInLibrary(FileSystem& files, const std::string& path, int number,
                      const std::string& as_read, const BeverageRecord& record) {
  // The pad byte at the end of a record says nothing about it.
  const std::size_t compared = kBeverageRecordLength - 1;
  const bool deleting = IsFree(record);
  files.EditRecords(path, kBeverageRecordLength, [&](const std::string& current) {
    const LibraryRecords records = LibraryFromBytes(current);
    auto same = [&](int n) {
      return records[static_cast<std::size_t>(n - 1)].compare(0, compared, as_read, 0, compared) == 0;
    };
    std::optional<int> target;
    if (number >= 1 && number <= kLibrarySlots && same(number)) target = number;
    for (int n = 1; !target && n <= kLibrarySlots; ++n) {
      if (same(n)) target = n;
    }
    if (!target && !deleting) target = FirstFreeRecord(records);
    std::vector<RecordWrite> writes;
    if (target) writes.push_back({*target, EncodeBeverage(record)});
    return writes;
  });
}

int SortLibraryFile(FileSystem& files, const std::string& path, RecordFile& file,
                    const SortPassReport& after_pass) {
  file.Close();
  int passes = 0;
  try {
    // The sorted library replaces the old one whole, never record by
    // record, so a failure or a kill on the way leaves the old library
    // intact. It sorts what the file holds under the lock, edits another
    // instance made meanwhile included.
    files.Rewrite(path, [&](const std::string& current) {
      LibraryRecords records = LibraryFromBytes(current);
      passes = SortLibraryRecords(records, after_pass);
      return LibraryBytes(records);
    });
  } catch (...) {
    // Leaving the sort (F1 after a pass) leaves the handle usable.
    file = OpenLibrary(files, path);
    throw;
  }
  // The handle follows the new file, for the caller's next read or write.
  file = OpenLibrary(files, path);
  return passes;
}

}  // namespace gavrol
