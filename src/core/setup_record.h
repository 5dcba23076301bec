// SETUP.DAT record 1: the 51-byte configuration record. Fields are read and
// written byte by byte (text padded with blanks, 16-bit little-endian
// integers), so untouched bytes go back to the file exactly as read.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace gavrol {

class SetupRecord {
 public:
  static constexpr int kLength = 51;

  SetupRecord() { bytes_.fill(0); }
  // The first 51 bytes of `bytes`; missing bytes read as zeros.
  static SetupRecord FromBytes(std::string_view bytes);
  std::string ToBytes() const;

  // Text fields, all their characters (padding included).
  std::string SystemPath() const { return Text(0, 20); }
  char CompressedPitch() const { return Char(20); }
  std::string TableMaxBac() const { return Text(21, 5); }
  std::string TableDrinkCount() const { return Text(26, 3); }
  char PrintProse() const { return Char(29); }
  std::string ProseFileName() const { return Text(30, 10); }
  std::string Signature() const { return Text(40, 2); }
  char WeightUnit() const { return Char(42); }
  char DrinkUnitCode() const { return Char(43); }
  std::int16_t ForegroundColor() const { return Int(44); }
  std::int16_t BackgroundColor() const { return Int(46); }
  std::int16_t HighlightColor() const { return Int(48); }
  char LiquidUnit() const { return Char(50); }

  // Assignments pad with blanks or keep the first characters of a longer text.
  void SetSystemPath(std::string_view v) { SetText(0, 20, v); }
  void SetCompressedPitch(char v) { SetChar(20, v); }
  void SetTableMaxBac(std::string_view v) { SetText(21, 5, v); }
  void SetTableDrinkCount(std::string_view v) { SetText(26, 3, v); }
  void SetPrintProse(char v) { SetChar(29, v); }
  void SetProseFileName(std::string_view v) { SetText(30, 10, v); }
  void SetSignature(std::string_view v) { SetText(40, 2, v); }
  void SetWeightUnit(char v) { SetChar(42, v); }
  void SetDrinkUnitCode(char v) { SetChar(43, v); }
  void SetForegroundColor(std::int16_t v) { SetInt(44, v); }
  void SetBackgroundColor(std::int16_t v) { SetInt(46, v); }
  void SetHighlightColor(std::int16_t v) { SetInt(48, v); }
  void SetLiquidUnit(char v) { SetChar(50, v); }

  bool HasValidSignature() const { return Signature() == "DR"; }

 private:
  std::string Text(int offset, int width) const;
  char Char(int offset) const { return static_cast<char>(bytes_[static_cast<std::size_t>(offset)]); }
  std::int16_t Int(int offset) const;
  void SetText(int offset, int width, std::string_view value);
  void SetChar(int offset, char value) {
    bytes_[static_cast<std::size_t>(offset)] = static_cast<std::uint8_t>(value);
  }
  void SetInt(int offset, std::int16_t value);

  std::array<std::uint8_t, kLength> bytes_;
};

// A system path field as a setting: up to, not including, its first blank
// (all 20 characters when it has none).
std::string PathSetting(std::string_view field);

// The whole part of the number written at the start of a text field (leading
// blanks skipped, 0 when there are no digits).
float WholeNumberField(std::string_view field);

// The record to write back when this run read `original`, made it `ours`,
// and the file now holds `current` (another program saved meanwhile): each
// field this run changed takes its new value, every other field keeps what
// the file holds now. A file without a valid record now gets `ours` whole.
std::string MergeChangedFields(std::string_view original, std::string_view ours,
                               std::string_view current);

}  // namespace gavrol
