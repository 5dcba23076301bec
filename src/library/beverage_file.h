// ALCONT.DAT, the beverage library: 100 fixed slots of 45 bytes, each a
// beverage name and its percent alcohol, kept in name order with the free
// slots last. The record layout, the in-memory library with its sort, and the
// thin layer that moves records between the two and the file.
//
// Record layout (little-endian):
//   0-39  BeverageName, code page 437, padded with blanks; a free slot starts
//         with byte 255
//   40-43 AlcoholContent, IEEE single
//   44    a blank written as padding, ignored when read
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/files.h"

namespace gavrol {

inline constexpr int kBeverageRecordLength = 45;
inline constexpr int kBeverageNameLength = 40;
inline constexpr int kLibrarySlots = 100;
inline constexpr unsigned char kFreeSlotMarker = 255;
inline constexpr const char* kLibraryFileName = "ALCONT.DAT";

struct BeverageRecord {
  std::string BeverageName;  // as read: all 40 characters, padding included
  float AlcoholContent = 0;  // percent
};

// The 45 bytes of a record; the name is padded with blanks or cut to 40.
std::string EncodeBeverage(const BeverageRecord& record);
// A record from its bytes; bytes missing at the end read as zeros.
BeverageRecord DecodeBeverage(std::string_view bytes);

// What a freed slot holds: byte 255 and 39 blanks, content 0.
BeverageRecord FreeBeverage();

// True when a name, or a stored record, starts with the free-slot marker.
// Any other first byte, 0 included, is a used slot.
bool IsFree(std::string_view name_or_record);
inline bool IsFree(const BeverageRecord& record) { return IsFree(record.BeverageName); }

// The library in memory: records 1-100 (index 0 is record 1) as their raw
// 45 bytes, so that sorting moves contents without converting them.
using LibraryRecords = std::array<std::string, kLibrarySlots>;

// The lowest record number (1-100) of a free slot; none when the library is
// full.
std::optional<int> FirstFreeRecord(const LibraryRecords& records);

// Called after each pass of the sort with its number (from 0): the screen
// shows it and may leave by F1 here.
using SortPassReport = std::function<void(int pass)>;

// Sorts the records by their 40-byte names, compared by unsigned byte value,
// with exchange passes over neighbours until a pass exchanges nothing: equal
// names keep their order and free slots (byte 255) end up last. Returns the
// number of passes made; a sorted library takes one, reported as pass 0.
int SortLibraryRecords(LibraryRecords& records, const SortPassReport& after_pass = {});

// ---- The file: one open handle on SystemPath + kLibraryFileName.

// Opens the library file, creating an empty one when it is missing (its
// records then read as zeros: used slots with empty names).
RecordFile OpenLibrary(FileSystem& files, const std::string& path);

// Record `number` (1-100).
BeverageRecord ReadBeverage(RecordFile& file, int number);
void WriteBeverage(RecordFile& file, int number, const BeverageRecord& record);

// Records 1-100 as stored.
LibraryRecords LoadLibrary(RecordFile& file);

// The 4,500 bytes of a whole library file.
std::string LibraryBytes(const LibraryRecords& records);

// The records of a library file's bytes; bytes missing at the end read as
// zeros, as the file's records do.
LibraryRecords LibraryFromBytes(std::string_view bytes);

// ---- Edits. Several instances may edit one library at once: each edit is
// made under the file's lock on the records the file holds at that moment,
// never on what this instance read earlier, so that no instance's beverage
// is lost.

// Adds `record` in the first free slot of the library as it is now, in
// place. False when the library is full (nothing is written).
bool AddToLibrary(FileSystem& files, const std::string& path, const BeverageRecord& record);

// Puts `record` in place of the beverage this instance read from record
// `number` as the bytes `as_read`. The library may have been sorted or
// edited by another instance since: the record is then found where it now
// is (the same bytes, record `number` first); when it is gone (another
// instance changed or deleted it), `record` goes to a free slot, so that
// what the user typed is kept; nothing is written when none is free. A
// freed record (FreeBeverage) deletes: a beverage that is gone stays gone.
void ReplaceInLibrary(FileSystem& files, const std::string& path, int number,
                      const std::string& as_read, const BeverageRecord& record);

// The file side of the library sort: closes `file`, then, under the file's
// lock, reads the 100 records the file holds, sorts them and puts the sorted
// library in place of the old file in one step (FileSystem::Rewrite), and
// leaves `file` open on it for the caller. When the replacement fails and is
// skipped, the old file stays as it was and `file` is open on it.
// Returns the number of passes.
int SortLibraryFile(FileSystem& files, const std::string& path, RecordFile& file,
                    const SortPassReport& after_pass = {});

}  // namespace gavrol
