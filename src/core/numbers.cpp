#include "core/numbers.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "core/runtime_error.h"

namespace gavrol {

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// snprintf into a std::string. The program never calls setlocale(), so the
// decimal point printf writes is always ".".
template <typename... Args>
std::string Printf(const char* format, Args... args) {
  int size = std::snprintf(nullptr, 0, format, args...);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

// GCC and Clang on x86-64 have it; -pedantic wants it marked as an extension.
__extension__ typedef unsigned __int128 Uint128;

// The most decimals the exact path of FixedDigits takes: 10^19 still fits
// 64 bits, so the scaled fraction fits 128.
constexpr int kMaxExactDecimals = 19;

constexpr auto kPowersOfTen = [] {
  std::array<std::uint64_t, kMaxExactDecimals + 1> powers{};
  std::uint64_t p = 1;
  for (auto& power : powers) {
    power = p;
    p *= 10;
  }
  return powers;
}();

// Writes the decimal digits of `value` ("0" for 0) at `out`; returns the
// count (at most 39).
std::size_t WriteDecimal(Uint128 value, char* out) {
  constexpr std::uint64_t kChunk = 10'000'000'000'000'000'000ULL;  // 10^19
  char buffer[40];
  char* end = buffer + sizeof buffer;
  char* begin = end;
  // Chunks of 19 digits from the right while the value is beyond 64 bits.
  while (value > std::numeric_limits<std::uint64_t>::max()) {
    auto chunk = static_cast<std::uint64_t>(value % kChunk);
    value /= kChunk;
    for (int i = 0; i < 19; ++i, chunk /= 10) *--begin = static_cast<char>('0' + chunk % 10);
  }
  auto low = static_cast<std::uint64_t>(value);
  do {
    *--begin = static_cast<char>('0' + low % 10);
    low /= 10;
  } while (low != 0);
  const auto count = static_cast<std::size_t>(end - begin);
  std::memcpy(out, begin, count);
  return count;
}

// The most characters ExactFixedDigits writes: 39 integer digits, the
// point, the decimals.
constexpr std::size_t kMaxExactChars = 39 + 1 + kMaxExactDecimals;

// Adds one unit in the last place to a string of digits with an optional
// point ("9.99" -> "10.00").
void IncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (!IsDigit(digits[i])) continue;
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

// |value| with `decimals` digits after the point (none and no point when 0),
// rounded half away from zero from the exact binary value, written at `out`
// (room for kMaxExactChars); returns the count, or 0 for a value beyond this
// path. printf is not needed for that, and cost most of a table's time:
// every finite value below 2^128 (every single, every 16-bit integer, any
// extended value the program makes) is m x 2^e with a 64-bit m, so its
// integer part and its scaled fraction F x 10^decimals / 2^k are exact in
// 128-bit integers, and the bit below the last kept one tells the rounding
// (a tie rounds up).
std::size_t ExactFixedDigits(long double magnitude, int decimals, char* out) {
  if (decimals > kMaxExactDecimals) return 0;
  // The x87 format: a 64-bit significand with its integer bit, then the
  // sign and a 15-bit exponent biased by 16383 (denormals: 0, read as 1).
  std::uint64_t m = 0;
  std::uint16_t sign_exponent = 0;
  static_assert(sizeof(long double) >= 10);
  std::memcpy(&m, &magnitude, sizeof m);
  std::memcpy(&sign_exponent, reinterpret_cast<const char*>(&magnitude) + 8,
              sizeof sign_exponent);
  const int biased = sign_exponent & 0x7FFF;
  const int shift = std::max(biased, 1) - 16383 - 63;  // magnitude = m x 2^shift
  if (shift > 64) return 0;

  Uint128 integer = 0;
  std::uint64_t kept = 0;  // the decimals as an integer
  if (shift >= 0) {
    integer = static_cast<Uint128>(m) << shift;
  } else {
    const int k = -shift;
    const std::uint64_t part = k >= 64 ? m : m & ((std::uint64_t{1} << k) - 1);
    if (k < 64) integer = m >> k;
    const std::uint64_t unit = kPowersOfTen[static_cast<std::size_t>(decimals)];
    if (part != 0) {
      const Uint128 scaled = static_cast<Uint128>(part) * unit;  // < 2^128
      Uint128 q = 0;
      bool up = false;
      if (k < 128) {
        q = scaled >> k;
        up = ((scaled >> (k - 1)) & 1) != 0;
      } else if (k == 128) {
        up = (scaled >> 127) != 0;
      }
      kept = static_cast<std::uint64_t>(q) + (up ? 1 : 0);
      if (kept == unit) {  // "9.995" to "10.00"
        kept = 0;
        ++integer;
      }
    }
  }
  std::size_t count = WriteDecimal(integer, out);
  if (decimals > 0) {
    out[count] = '.';
    for (std::size_t i = count + static_cast<std::size_t>(decimals); i > count; --i, kept /= 10) {
      out[i] = static_cast<char>('0' + kept % 10);
    }
    count += 1 + static_cast<std::size_t>(decimals);
  }
  return count;
}

// The same by printf, for what lies beyond the exact path (no value of
// ours). A decimal tie is only possible when the value has at most
// decimals + 1 bits after the binary point; then its expansion with
// decimals + 1 digits is exact and the tie shows as a final 5. Every other
// value rounds the same whatever the tie rule, so printf's own rounding
// serves.
std::string FixedDigits(long double magnitude, int decimals) {
  long double scaled = std::ldexp(magnitude, decimals + 1);
  if (std::isfinite(scaled) && scaled == std::trunc(scaled)) {
    std::string exact = Printf("%.*Lf", decimals + 1, magnitude);
    if (exact.back() == '5') {
      exact.pop_back();
      if (decimals == 0) exact.pop_back();  // the point
      IncrementDigits(exact);
      return exact;
    }
  }
  return Printf("%.*Lf", decimals, magnitude);
}

// The order of magnitude of a decimal number whose digits and exponent text
// were found by Val: the exponent of its leading significant digit, saturated
// far outside the range of a single. Only used to tell an overflow from an
// underflow, so precision does not matter.
long OrderOfMagnitude(std::string_view mantissa, std::string_view exponent) {
  long order = 0;
  long integer_digits = 0;
  long fraction_digits = 0;
  bool point = false;
  bool found = false;
  for (char c : mantissa) {
    if (!IsDigit(c)) {
      point = true;
    } else if (point) {
      ++fraction_digits;
      if (!found && c != '0') found = true, order = -fraction_digits;
    } else {
      ++integer_digits;
      if (!found && c != '0') found = true, order = integer_digits;
    }
  }
  // An integer-part digit was counted from the left; turn it into its power.
  if (found && order > 0) order = integer_digits - order;
  long exp = 0;
  for (char c : exponent) {
    if (IsDigit(c)) exp = std::min(exp * 10 + (c - '0'), 1000000L);
  }
  return order + (exponent.starts_with('-') ? -exp : exp);
}

}  // namespace

float Val(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;

  std::size_t start = i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t mantissa_start = i;
  bool any_digit = false;
  bool point = false;
  while (i < text.size()) {
    if (IsDigit(text[i])) {
      any_digit = true;
    } else if (text[i] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++i;
  }
  if (!any_digit) return 0.0f;
  std::string_view mantissa = text.substr(mantissa_start, i - mantissa_start);

  // An exponent counts only when at least one digit follows the letter and
  // its sign; "2E" and "2E+" are the number 2 followed by other text.
  std::string_view exponent;
  if (i < text.size() && (text[i] == 'E' || text[i] == 'e' || text[i] == 'D' || text[i] == 'd')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-')) ++j;
    if (j < text.size() && IsDigit(text[j])) {
      while (j < text.size() && IsDigit(text[j])) ++j;
      exponent = text.substr(i + 1, j - i - 1);
      i = j;
    }
  }

  bool negative = text[start] == '-';

  static_assert(FLT_EVAL_METHOD == 0, "single arithmetic must round to single");
  // Up to 7 digits without an exponent, the way entry fields and study files
  // give numbers: N / 10^k with N below 2^24 and 10^k a single, both exact,
  // so the one rounding of a single division is the correctly rounded value
  // from_chars would find.
  if (exponent.empty() && mantissa.size() <= 8) {
    std::uint32_t n = 0;
    int digits = 0;
    int decimals = 0;
    bool after_point = false;
    for (char c : mantissa) {
      if (c == '.') {
        after_point = true;
        continue;
      }
      n = n * 10 + static_cast<std::uint32_t>(c - '0');
      ++digits;
      if (after_point) ++decimals;
    }
    if (digits <= 7) {
      static constexpr float kPowers[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f};
      const float value = static_cast<float>(n) / kPowers[decimals];
      if (value == 0.0f) return 0.0f;
      return negative ? -value : value;
    }
  }

  // from_chars reads only "e" as the exponent letter and no "+" sign before
  // the number; rebuild the prefix in the form it takes.
  std::string number(mantissa);
  if (!exponent.empty()) {
    number += 'e';
    number += exponent;
  }
  float value = 0.0f;
  auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    // Too large for a single is the overflow error, as DOS raised it for VAL;
    // too small reads as 0.
    if (OrderOfMagnitude(mantissa, exponent) > 0) throw RuntimeError(kOverflow);
    return 0.0f;
  }
  if (value == 0.0f) return 0.0f;  // never a negative zero
  return negative ? -value : value;
}

std::string PlainNumber(float value) {
  // Stored values never hold these; show something rather than garbage.
  if (std::isnan(value)) return " NAN ";
  if (value == 0.0f) return " 0 ";  // negative zero included
  std::string out = value < 0 ? "-" : " ";
  if (std::isinf(value)) return out + "INF ";

  // Seven significant digits, rounded from the exact binary value with ties to
  // even (float to double is exact): "d.dddddde+XX".
  std::string scientific = Printf("%.6e", static_cast<double>(std::fabs(value)));
  std::string digits;
  digits += scientific[0];
  digits += scientific.substr(2, 6);
  int exponent = std::atoi(scientific.c_str() + 9);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const int count = static_cast<int>(digits.size());

  // Fixed notation from .01 up to 9999999; E notation outside, where fixed
  // notation would show padding zeros instead of significant digits.
  if (exponent >= -2 && exponent < 7) {
    if (exponent < 0) {
      out += '.';
      out.append(static_cast<std::size_t>(-exponent - 1), '0');
      out += digits;
    } else if (count <= exponent + 1) {
      out += digits;
      out.append(static_cast<std::size_t>(exponent + 1 - count), '0');
    } else {
      out += digits.substr(0, static_cast<std::size_t>(exponent + 1));
      out += '.';
      out += digits.substr(static_cast<std::size_t>(exponent + 1));
    }
  } else {
    out += digits[0];
    if (count > 1) {
      out += '.';
      out += digits.substr(1);
    }
    out += Printf("E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
  }
  out += ' ';
  return out;
}

std::string FormatUsing(long double value, std::string_view mask) {
  // The field starts at the first "#", or at a point that a "#" follows, and
  // runs over "#" and at most one point; the rest of the mask is literal.
  std::size_t start = 0;
  while (start < mask.size() &&
         !(mask[start] == '#' ||
           (mask[start] == '.' && start + 1 < mask.size() && mask[start + 1] == '#'))) {
    ++start;
  }
  if (start == mask.size()) return std::string(mask);
  std::size_t end = start;
  bool point = false;
  int decimals = 0;
  while (end < mask.size()) {
    if (mask[end] == '#') {
      if (point) ++decimals;
    } else if (mask[end] == '.' && !point) {
      point = true;
    } else {
      break;
    }
    ++end;
  }
  const std::size_t width = end - start;

  if (!std::isfinite(value)) {
    const char* field = std::isnan(value) ? "%NAN" : (value < 0 ? "%-INF" : "%INF");
    return std::string(mask.substr(0, start)) + field + std::string(mask.substr(end));
  }

  // The digits, with a free place before them for the sign and after them
  // for a point.
  const long double magnitude = std::fabs(value);
  char buffer[kMaxExactChars + 2];
  std::string beyond;
  char* digits = buffer + 1;
  std::size_t length = ExactFixedDigits(magnitude, decimals, digits);
  if (length == 0) {
    beyond = ' ' + FixedDigits(magnitude, decimals) + ' ';
    digits = beyond.data() + 1;
    length = beyond.size() - 2;
  }
  if (point && decimals == 0) digits[length++] = '.';
  // A value that rounds to zero shows no sign.
  const auto nonzero = [](char c) { return c >= '1' && c <= '9'; };
  const bool negative = value < 0 && std::any_of(digits, digits + length, nonzero);
  if (negative) {
    *--digits = '-';
    ++length;
  }
  // The zero before the point is shown only when the field has room for it.
  const std::size_t zero = negative ? 1 : 0;
  if (length > width && point && length >= zero + 2 && digits[zero] == '0' &&
      digits[zero + 1] == '.') {
    if (negative) digits[1] = '-';
    ++digits;
    --length;
  }
  // Does not fit: a "%" and the number in full, wider than the field.
  const bool marked = length > width;
  const std::size_t field = marked ? length + 1 : width;
  std::string out(start + field + (mask.size() - end), ' ');
  char* at = out.data();
  std::memcpy(at, mask.data(), start);
  at += start;
  if (marked) *at = '%';
  std::memcpy(at + field - length, digits, length);
  std::memcpy(at + field, mask.data() + end, mask.size() - end);
  return out;
}

std::string StringMask(std::string_view text, int width) {
  std::size_t n = static_cast<std::size_t>(std::max(width, 0));
  std::string out(text.substr(0, std::min(n, text.size())));
  out.resize(n, ' ');
  return out;
}

void Tab(std::string& line, int column) {
  if (column < 1) return;
  std::size_t target = static_cast<std::size_t>(column - 1);
  if (line.size() < target) line.resize(target, ' ');
}

// rint rounds as nearbyint does (in the current mode, which the program
// never changes from to-nearest-even); it may only raise the inexact flag,
// which nothing reads, and skips nearbyint's saving of the FPU state, the
// larger part of the cost of a BAC table cell.
long double RoundToEven(long double value) { return std::rint(value); }

std::int16_t RoundToInt16(long double value) {
  long double rounded = RoundToEven(value);
  // Written so that NaN fails the test too.
  if (!(rounded >= -32768.0L && rounded <= 32767.0L)) throw RuntimeError(kOverflow);
  return static_cast<std::int16_t>(rounded);
}

long double Divide(long double a, long double b) {
  if (b == 0.0L) throw RuntimeError(kDivisionByZero);
  return a / b;
}

// The nearest integer, less one when that lies above: floor's value for
// every input (-0, NaN and infinities included), without floor's switches
// of the FPU's rounding mode, which cost a weekly profile more than its
// arithmetic.
long double IntFloor(long double value) {
  const long double nearest = std::rint(value);
  return nearest > value ? nearest - 1 : nearest;
}

}  // namespace gavrol
