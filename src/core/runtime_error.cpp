#include "core/runtime_error.h"

#include <string_view>
#include <utility>

namespace gavrol {

int ErrorLocation(const std::source_location& where) {
  // FNV-1a over the file's base name, so the number does not depend on where
  // the tree was built.
  std::string_view file = where.file_name();
  if (auto slash = file.find_last_of('/'); slash != std::string_view::npos) {
    file.remove_prefix(slash + 1);
  }
  std::uint32_t hash = 2166136261u;
  for (char c : file) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 16777619u;
  }
  return static_cast<int>(hash % 100u) * 10000 + static_cast<int>(where.line() % 10000u);
}

RuntimeError::RuntimeError(int code, std::source_location where)
    : std::runtime_error("run-time error " + std::to_string(code)),
      code_(code),
      location_(ErrorLocation(where)) {}

RuntimeError::RuntimeError(int code, std::string concerned, std::source_location where)
    : std::runtime_error("run-time error " + std::to_string(code) +
                         (concerned.empty() ? std::string() : ": " + concerned)),
      code_(code),
      location_(ErrorLocation(where)),
      concerned_(std::move(concerned)) {}

}  // namespace gavrol
