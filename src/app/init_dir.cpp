#include "app/init_dir.h"

#include <sys/stat.h>

#include <fstream>
#include <iterator>
#include <system_error>
#include <vector>

#include "app/setup_file.h"
#include "core/setup_record.h"

#ifndef GAVROL_INSTALLED_DATA_DIR
#define GAVROL_INSTALLED_DATA_DIR "/usr/local/share/gavrol"
#endif

namespace gavrol {
namespace {

namespace fs = std::filesystem;

// The files a user must not lose to a second --init: the settings, the
// library and the information tables they may have edited.
const char* const kGuardedFiles[] = {kSetupFileName, "ALCONT.DAT", "info.bac"};

bool HoldsDefaults(const fs::path& dir) {
  std::error_code ec;
  return fs::is_regular_file(dir / kSetupFileName, ec);
}

// The prose file the installed settings name; empty when they name none.
std::string ProseFileName(const fs::path& defaults) {
  std::ifstream in(defaults / kSetupFileName, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::string name = PathSetting(SetupRecord::FromBytes(bytes).ProseFileName());
  if (name.find('/') != std::string::npos) return {};  // not a file of this directory
  return name;
}

// `text` as one word for a POSIX shell.
std::string ShellWord(const std::string& text) {
  if (!text.empty() && text.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"
                                              "0123456789_./-+,:@%") == std::string::npos) {
    return text;
  }
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

fs::perms NewFilePermissions() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return static_cast<fs::perms>(0666 & ~mask);
}

InitOutcome Refused(std::string message) { return {1, "gavrol: " + std::move(message) + "\n"}; }

}  // namespace

std::optional<fs::path> FindDefaultFiles(const fs::path& executable) {
  const fs::path bin = executable.lexically_normal().parent_path();
  for (const fs::path& candidate : {bin.parent_path() / "share" / "gavrol", bin / "system",
                                    fs::path(GAVROL_INSTALLED_DATA_DIR)}) {
    if (HoldsDefaults(candidate)) return candidate;
  }
  return std::nullopt;
}

InitOutcome InitSystemDirectory(const fs::path& dir, const fs::path& defaults,
                                const std::string& start_command) {
  std::error_code ec;
  const fs::path target = fs::absolute(dir, ec).lexically_normal();
  if (ec) return Refused("cannot use " + dir.string() + ": " + ec.message());

  for (const char* name : kGuardedFiles) {
    if (fs::exists(fs::symlink_status(target / name, ec))) {
      return Refused((target / name).string() +
                     " already exists; nothing was copied. Choose a new directory, or move the "
                     "existing files away first.");
    }
  }

  std::vector<std::string> names(std::begin(kGuardedFiles), std::end(kGuardedFiles));
  const std::string prose = ProseFileName(defaults);
  bool prose_kept = false;
  if (!prose.empty() && fs::exists(defaults / prose, ec)) {
    if (fs::exists(fs::symlink_status(target / prose, ec))) {
      prose_kept = true;
    } else {
      names.push_back(prose);
    }
  }
  for (const std::string& name : names) {
    if (!fs::is_regular_file(defaults / name, ec)) {
      return Refused("the installed file " + (defaults / name).string() +
                     " is missing; reinstall the program.");
    }
  }

  fs::create_directories(target, ec);
  if (ec) return Refused("cannot create " + target.string() + ": " + ec.message());

  std::vector<fs::path> copied;
  for (const std::string& name : names) {
    // copy_file without overwrite fails on a file that appeared meanwhile.
    if (!fs::copy_file(defaults / name, target / name, fs::copy_options::none, ec)) {
      const std::string reason = ec.message();
      for (const fs::path& done : copied) fs::remove(done, ec);
      return Refused("cannot copy " + name + " to " + target.string() + ": " + reason +
                     "; nothing was copied.");
    }
    copied.push_back(target / name);
    // The copies are new files of the user's, made as the umask says, not
    // with the installed files' read-only modes: under umask 002 a group's
    // directory gets files every member of the group can write.
    fs::permissions(target / name, NewFilePermissions(), fs::perm_options::replace, ec);
  }

  std::string message = "gavrol: " + target.string() + " is ready:";
  for (const std::string& name : names) message += " " + name;
  message += "\n";
  if (prose_kept) message += "gavrol: kept your own " + prose + "\n";
  message += "Start the program there with:\n    cd " + ShellWord(target.string()) + " && " +
             ShellWord(start_command) + "\n";
  return {0, message};
}

}  // namespace gavrol
