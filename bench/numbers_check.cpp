// Checks the number rules' fast paths against the code they replaced (kept
// below, frozen, as the oracles), and times both: the "#" mask formatter
// against the printf-based one, byte for byte, and Val's short-number path
// against from_chars. Not a unit test: the full run takes minutes.
//
//   numbers_check                every text of up to 7 digits, with its point
//                                anywhere or none, read by Val; then
//                                every 16-bit integer; every single that is a
//                                decimal tie for 0 to 4 decimals, with its two
//                                neighbours; random singles of every exponent
//                                (denormals included) with their boundary
//                                mantissas; random extended values; specials;
//                                each under every mask the program uses
//   numbers_check --all [MASK...] every one of the 2^32 single bit patterns
//                                under the masks given (default: one mask per
//                                decimal count in use, "####", "###.#",
//                                "###.##"); some 40 minutes a mask on 4
//                                threads
//   numbers_check --singles      every one of the 2^32 single bit patterns
//                                through the batch tables' shortest text
//                                (SingleText) against std::to_chars's
//                                shortest fixed text, which it replaced;
//                                about 6 minutes on 4 threads
//   --stage timing|val|masks     only that part of the default run
//   --threads N                  share the work among N threads (default 1)
//
// Exit status 0 when every output agreed, 1 when one did not (the first few
// are printed), 2 on bad arguments.
#include <array>
#include <atomic>
#include <bit>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "batch/fields.h"
#include "core/numbers.h"

namespace {

// ---- The oracle for Val: from_chars on the text as it stands. ----

float OracleVal(std::string_view digits, bool negative) {
  float value = 0;
  std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (value == 0) return 0;
  return negative ? -value : value;
}

// ---- The oracle: the formatter as it was, with printf doing the digits. ----

template <typename... Args>
std::string OraclePrintf(const char* format, Args... args) {
  int size = std::snprintf(nullptr, 0, format, args...);
  if (size <= 0) return {};
  std::string out(static_cast<std::size_t>(size) + 1, '\0');
  std::snprintf(out.data(), out.size(), format, args...);
  out.resize(static_cast<std::size_t>(size));
  return out;
}

bool OracleIsDigit(char c) { return c >= '0' && c <= '9'; }

void OracleIncrementDigits(std::string& digits) {
  for (std::size_t i = digits.size(); i-- > 0;) {
    if (!OracleIsDigit(digits[i])) continue;
    if (digits[i] != '9') {
      ++digits[i];
      return;
    }
    digits[i] = '0';
  }
  digits.insert(digits.begin(), '1');
}

std::string OracleFixedDigits(long double magnitude, int decimals) {
  long double scaled = std::ldexp(magnitude, decimals + 1);
  if (std::isfinite(scaled) && scaled == std::trunc(scaled)) {
    std::string exact = OraclePrintf("%.*Lf", decimals + 1, magnitude);
    if (exact.back() == '5') {
      exact.pop_back();
      if (decimals == 0) exact.pop_back();
      OracleIncrementDigits(exact);
      return exact;
    }
  }
  return OraclePrintf("%.*Lf", decimals, magnitude);
}

std::string OracleFormatUsing(long double value, std::string_view mask) {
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
  std::string field;
  if (!std::isfinite(value)) {
    field = std::isnan(value) ? "%NAN" : (value < 0 ? "%-INF" : "%INF");
  } else {
    std::string digits = OracleFixedDigits(std::fabs(value), decimals);
    if (point && decimals == 0) digits += '.';
    bool negative = value < 0 && digits.find_first_of("123456789") != std::string::npos;
    if (negative) digits.insert(digits.begin(), '-');
    std::size_t zero = negative ? 1 : 0;
    if (digits.size() > width && point && digits.compare(zero, 2, "0.") == 0) {
      digits.erase(zero, 1);
    }
    if (digits.size() > width) {
      field = "%" + digits;
    } else {
      field = std::string(width - digits.size(), ' ') + digits;
    }
  }
  return std::string(mask.substr(0, start)) + field + std::string(mask.substr(end));
}

// ---- The check. ----

// Every mask the program formats with, and wider ones for more decimals.
const std::vector<std::string> kMasksInUse = {
    "##",      "####",     "#####",      "#####.##", "####.##    ", "####.##",
    "###.#",   "###.##  ", "###.## ",    "###.##",   "##.## ",      "###",
    "#.###",   "##.####",  "#########.##",
};

struct Tally {
  std::atomic<std::uint64_t> compared{0};
  std::atomic<std::uint64_t> mismatches{0};
  std::mutex print;
};

void Compare(Tally& tally, long double value, const std::string& mask) {
  const std::string got = gavrol::FormatUsing(value, mask);
  const std::string want = OracleFormatUsing(value, mask);
  tally.compared.fetch_add(1, std::memory_order_relaxed);
  if (got != want) {
    if (tally.mismatches.fetch_add(1) < 20) {
      std::lock_guard lock(tally.print);
      std::printf("MISMATCH %.21Lg (bits %08x) mask \"%s\": got \"%s\", was \"%s\"\n", value,
                  std::bit_cast<std::uint32_t>(static_cast<float>(value)), mask.c_str(),
                  got.c_str(), want.c_str());
    }
  }
}

// Runs body(i) for i in [0, count) on `threads` threads.
void Parallel(std::uint64_t count, int threads, const std::function<void(std::uint64_t)>& body) {
  std::vector<std::thread> pool;
  const std::uint64_t share = (count + static_cast<std::uint64_t>(threads) - 1) /
                              static_cast<std::uint64_t>(threads);
  for (int t = 0; t < threads; ++t) {
    const std::uint64_t from = share * static_cast<std::uint64_t>(t);
    const std::uint64_t to = std::min(count, from + share);
    pool.emplace_back([=, &body] {
      for (std::uint64_t i = from; i < to; ++i) body(i);
    });
  }
  for (auto& thread : pool) thread.join();
}

float FromBits(std::uint32_t bits) { return std::bit_cast<float>(bits); }

// A mask with `decimals` decimals, for the digit checks of the large sets:
// every digit the formatter makes shows in any mask (a value that does not
// fit is written in full after "%"), so one mask per decimal count checks
// them; the field's own rules are checked under every mask elsewhere.
std::string MaskWithDecimals(int decimals) {
  return decimals == 0 ? std::string("####") : "###." + std::string(decimals, '#');
}

// Every N of up to 7 digits with every count of decimals: the text is N
// written in 7 digits (leading zeros kept) with its point placed so, or
// without a point, and also unpadded; both signs.
void ValTexts(Tally& tally, int threads) {
  const auto start = std::chrono::steady_clock::now();
  Parallel(10'000'000, threads, [&](std::uint64_t n) {
    char padded[8];
    std::snprintf(padded, sizeof padded, "%07llu", static_cast<unsigned long long>(n));
    const std::string plain = std::to_string(n);
    for (const std::string& digits : {std::string(padded), plain}) {
      for (std::size_t point = 0; point <= digits.size() + 1; ++point) {
        std::string text = digits;
        if (point <= digits.size()) text.insert(point, ".");
        for (bool negative : {false, true}) {
          const float got = gavrol::Val((negative ? "-" : "") + text);
          const float want = OracleVal(text, negative);
          tally.compared.fetch_add(1, std::memory_order_relaxed);
          if (std::bit_cast<std::uint32_t>(got) != std::bit_cast<std::uint32_t>(want) &&
              tally.mismatches.fetch_add(1) < 20) {
            std::lock_guard lock(tally.print);
            std::printf("MISMATCH Val(\"%s%s\"): got %.9g, was %.9g\n", negative ? "-" : "",
                        text.c_str(), static_cast<double>(got), static_cast<double>(want));
          }
        }
      }
    }
  });
  std::printf("%-58s %12llu values %8.1f s\n", "Val: every text of up to 7 digits, both signs",
              static_cast<unsigned long long>(tally.compared.load()),
              std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  std::fflush(stdout);
}

void CoveringSet(Tally& tally, int threads) {
  using Clock = std::chrono::steady_clock;
  auto stage = [&](const char* name, std::uint64_t count,
                   const std::function<void(std::uint64_t)>& body) {
    const auto start = Clock::now();
    const std::uint64_t before = tally.compared.load();
    Parallel(count, threads, body);
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::printf("%-58s %12llu outputs %8.1f s\n", name,
                static_cast<unsigned long long>(tally.compared.load() - before), seconds);
    std::fflush(stdout);
  };

  stage("every 16-bit integer, every mask", 65536, [&](std::uint64_t i) {
    const long double v = static_cast<std::int16_t>(static_cast<std::uint16_t>(i));
    for (const auto& mask : kMasksInUse) Compare(tally, v, mask);
  });

  // A decimal tie at d decimals is an odd multiple of 2^-(d+1); as a single
  // its multiplier is below 2^24. Each one, its neighbours and its negation.
  for (int d = 0; d <= 4; ++d) {
    const std::string mask = MaskWithDecimals(d);
    const std::string name = "every single tie at " + std::to_string(d) +
                             " decimals, its neighbours, both signs";
    stage(name.c_str(), std::uint64_t{1} << 23, [&](std::uint64_t i) {
      const float tie = std::ldexp(static_cast<float>(2 * i + 1), -(d + 1));
      for (float v : {tie, std::nextafter(tie, 0.0f), std::nextafter(tie, 1e30f)}) {
        Compare(tally, v, mask);
        Compare(tally, -v, mask);
      }
    });
  }

  // Every exponent of a single, denormals included: its boundary mantissas
  // and random ones, each under every mask, both signs.
  constexpr std::uint64_t kPerExponent = 4096;
  stage("every exponent: boundary and random mantissas, every mask", 256 * kPerExponent,
        [&](std::uint64_t i) {
          const auto exponent = static_cast<std::uint32_t>(i / kPerExponent);
          if (exponent == 255) return;  // infinities and NaNs: the specials below
          const std::uint64_t k = i % kPerExponent;
          std::uint32_t mantissa = 0;
          if (k < 4) {
            mantissa = std::array<std::uint32_t, 4>{0, 1, 0x400000, 0x7FFFFF}[k];
          } else {
            std::mt19937 random(static_cast<std::uint32_t>(i));
            mantissa = random() & 0x7FFFFF;
          }
          const float v = FromBits(exponent << 23 | mantissa);
          for (const auto& mask : kMasksInUse) {
            Compare(tally, v, mask);
            Compare(tally, -v, mask);
          }
        });

  // Extended values as a formula may pass them on unrounded: random 64-bit
  // significands over the range where digits can matter, and past 2^128
  // where the printf path still serves.
  stage("random extended values, every mask", 1 << 20, [&](std::uint64_t i) {
    std::mt19937_64 random(i);
    const long double fraction =
        std::ldexp(static_cast<long double>(random() | (std::uint64_t{1} << 63)), -64);
    const int exponent = static_cast<int>(random() % 220) - 80;
    const long double v = std::ldexp(fraction, exponent);
    for (const auto& mask : kMasksInUse) Compare(tally, (i & 1) ? -v : v, mask);
  });

  const float inf = std::numeric_limits<float>::infinity();
  const long double specials[] = {
      0.0L, -0.0L, inf, -inf, std::numeric_limits<float>::quiet_NaN(),
      std::numeric_limits<float>::max(), std::numeric_limits<float>::denorm_min(),
      std::ldexp(1.0L, 128), std::nextafter(std::ldexp(1.0L, 128), 0.0L),
      std::numeric_limits<long double>::max(), std::numeric_limits<long double>::denorm_min(),
      9.995L, 99.995f, 999.5f, 9999.5f, 0.5f, 0.05f, 0.005f, 0.0049999f, 1e-30L};
  stage("specials, every mask", std::size(specials), [&](std::uint64_t i) {
    for (const auto& mask : kMasksInUse) {
      Compare(tally, specials[i], mask);
      Compare(tally, -specials[i], mask);
    }
  });
}

void Exhaustive(Tally& tally, int threads, const std::vector<std::string>& masks) {
  for (const auto& mask : masks) {
    const auto start = std::chrono::steady_clock::now();
    Parallel(std::uint64_t{1} << 32, threads, [&](std::uint64_t bits) {
      Compare(tally, FromBits(static_cast<std::uint32_t>(bits)), mask);
    });
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("all 2^32 singles under \"%s\": %.0f s, %llu mismatches so far\n", mask.c_str(),
                seconds, static_cast<unsigned long long>(tally.mismatches.load()));
    std::fflush(stdout);
  }
}

// ---- The oracle for the tables' singles: libstdc++'s shortest fixed text,
// with 0 and -0 both written "0". ----

std::string OracleSingleText(float value) {
  if (value == 0) return "0";
  std::array<char, 64> buffer;
  auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed);
  (void)error;
  return std::string(buffer.data(), end);
}

void AllSingleTexts(Tally& tally, int threads) {
  const auto start = std::chrono::steady_clock::now();
  Parallel(std::uint64_t{1} << 32, threads, [&](std::uint64_t bits) {
    const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    std::array<char, 64> buffer;
    const std::string_view text = gavrol::batch::SingleText(value, buffer);
    const std::string expected = OracleSingleText(value);
    tally.compared.fetch_add(1, std::memory_order_relaxed);
    if (text != expected && tally.mismatches.fetch_add(1) < 20) {
      std::lock_guard lock(tally.print);
      std::printf("single %08llx: \"%.*s\", to_chars \"%s\"\n",
                  static_cast<unsigned long long>(bits), static_cast<int>(text.size()),
                  text.data(), expected.c_str());
    }
  });
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("all 2^32 singles' shortest texts: %.0f s\n", seconds);
}

// Nanoseconds per call of each formatter on the values of a BAC table (16-bit
// integers under "####") and of a Form 90 record (singles under "###.##").
void Timing() {
  std::vector<float> values;
  std::mt19937 random(7);
  for (int i = 0; i < 4096; ++i) values.push_back(static_cast<float>(random() % 2000) / 8);
  auto time = [&](const char* name, auto&& format) {
    std::size_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRounds = 50;
    for (int r = 0; r < kRounds; ++r) {
      for (float v : values) sink += format(static_cast<long double>(v)).size();
    }
    const double ns = std::chrono::duration<double, std::nano>(
                          std::chrono::steady_clock::now() - start).count() /
                      (kRounds * static_cast<double>(values.size()));
    std::printf("%-44s %7.1f ns a value (%zu)\n", name, ns, sink % 10);
  };
  time("\"###.##\", the printf formatter",
       [](long double v) { return OracleFormatUsing(v, "###.##"); });
  time("\"###.##\", the exact formatter",
       [](long double v) { return gavrol::FormatUsing(v, "###.##"); });
  time("\"####\" of whole numbers, the printf formatter",
       [](long double v) { return OracleFormatUsing(std::nearbyint(v), "####"); });
  time("\"####\" of whole numbers, the exact formatter",
       [](long double v) { return gavrol::FormatUsing(std::nearbyint(v), "####"); });
  // The weekly table's BAC values: a fall of 16 mg% an hour from a few
  // hundred, as the hourly profile gives them.
  std::vector<float> bacs;
  for (int i = 0; i < 4096; ++i) {
    bacs.push_back(static_cast<float>(random() % 300000) / 997.0f - static_cast<float>(i % 7) * 16);
  }
  auto time_singles = [&](const char* name, auto&& format) {
    std::size_t sink = 0;
    const auto start = std::chrono::steady_clock::now();
    constexpr int kRounds = 200;
    for (int r = 0; r < kRounds; ++r) {
      for (float v : bacs) sink += format(v);
    }
    const double ns = std::chrono::duration<double, std::nano>(
                          std::chrono::steady_clock::now() - start).count() /
                      (kRounds * static_cast<double>(bacs.size()));
    std::printf("%-44s %7.1f ns a value (%zu)\n", name, ns, sink % 10);
  };
  time_singles("BAC singles, std::to_chars", [](float v) {
    std::array<char, 64> buffer;
    return static_cast<std::size_t>(
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), v, std::chars_format::fixed)
            .ptr - buffer.data());
  });
  time_singles("BAC singles, SingleText", [](float v) {
    std::array<char, 64> buffer;
    return gavrol::batch::SingleText(v, buffer).size();
  });
}

}  // namespace

int main(int argc, char** argv) {
  int threads = 1;
  bool all = false;
  bool singles = false;
  std::string stage;  // empty: every stage
  std::vector<std::string> masks;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--threads" && i + 1 < argc) {
      threads = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--stage" && i + 1 < argc) {
      stage = argv[++i];
    } else if (arg == "--singles") {
      singles = true;
    } else if (arg == "--all") {
      all = true;
    } else if (all && !arg.starts_with("-")) {
      masks.emplace_back(arg);
    } else {
      std::fprintf(stderr,
                   "usage: numbers_check [--threads N] [--stage timing|val|masks] "
                   "[--all [MASK...] | --singles]\n");
      return 2;
    }
  }
  Tally tally;
  if (singles) {
    AllSingleTexts(tally, threads);
  } else if (all) {
    if (masks.empty()) masks = {"####", "###.#", "###.##"};
    Exhaustive(tally, threads, masks);
  } else {
    if (stage.empty() || stage == "timing") Timing();
    if (stage.empty() || stage == "val") ValTexts(tally, threads);
    if (stage.empty() || stage == "masks") CoveringSet(tally, threads);
  }
  std::printf("%llu outputs compared, %llu mismatches\n",
              static_cast<unsigned long long>(tally.compared.load()),
              static_cast<unsigned long long>(tally.mismatches.load()));
  return tally.mismatches.load() == 0 ? 0 : 1;
}
