#include "ui/destination.h"

#include <sys/stat.h>

#include <filesystem>
#include <string_view>

#include "core/system_files.h"

namespace gavrol {
namespace {

namespace fs = std::filesystem;

bool SameFile(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa;
  struct stat sb;
  const bool a_there = ::stat(a.c_str(), &sa) == 0;
  const bool b_there = ::stat(b.c_str(), &sb) == 0;
  if (a_there && b_there) return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
  if (a_there != b_there) return false;
  // Neither is there yet (a prose file not installed, say): the same name
  // would create it.
  std::error_code ec;
  const fs::path pa = fs::weakly_canonical(fs::absolute(a, ec), ec);
  const fs::path pb = fs::weakly_canonical(fs::absolute(b, ec), ec);
  return !ec && pa == pb;
}

std::string Trimmed(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

}  // namespace

bool NamesSystemFile(const Program& program, const std::string& name, TextMode mode) {
  for (const char* file : kSystemFiles) {
    if (mode == TextMode::kAppend && std::string_view(file) == kForm90RecordsFile) continue;
    if (SameFile(name, program.SystemFile(file))) return true;
  }
  for (const std::string& file : program.session_files) {
    if (SameFile(name, file)) return true;
  }
  const std::string prose = Trimmed(program.settings.ProseFileName);
  return !prose.empty() && SameFile(name, program.SystemFile(prose));
}

TextFile OpenDestination(Program& program, const std::string& name, TextMode mode, bool typed) {
  if (!program.Run([&] {
        if (NamesSystemFile(program, name, mode)) throw RuntimeError(kBadFileName, name);
      })) {
    return TextFile();
  }
  struct Opening {
    explicit Opening(Program& p, bool typed) : program(p), was(p.opening_typed_destination) {
      program.opening_typed_destination = typed;
    }
    ~Opening() { program.opening_typed_destination = was; }
    Program& program;
    bool was;
  } opening(program, typed);
  return program.files.OpenText(name, mode);
}

}  // namespace gavrol
