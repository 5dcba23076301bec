// Running gavrol-batch in the tests: in-process through RunBatch, or as the
// built program in a child process (with its peak memory), in a directory
// that holds a copy of the system files and the study files of the test.
#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "batch/batch_cli.h"
#include "support/test_program.h"

namespace gavrol::testing {

struct BatchRun {
  int status = -1;
  std::string out;
  std::string err;
  long max_rss_kb = 0;  // child processes only
};

// A temporary directory with the system files of the build (SETUP.DAT,
// prose.txt, ...), where study files are written and results read.
class Study {
 public:
  Study() {
    std::filesystem::copy(GAVROL_SYSTEM_DIR, dir_.path(), std::filesystem::copy_options::recursive);
  }
  const std::filesystem::path& path() const { return dir_.path(); }
  std::string File(const std::string& name) const { return (dir_.path() / name).string(); }
  std::string Write(const std::string& name, std::string_view text) const {
    WriteFile(dir_.path() / name, text);
    return File(name);
  }
  std::string Read(const std::string& name) const { return ReadFile(dir_.path() / name); }
  bool Exists(const std::string& name) const { return std::filesystem::exists(dir_.path() / name); }
  std::string Setup() const { return File("SETUP.DAT"); }

 private:
  TempDir dir_;
};

// gavrol-batch ARGS, in this process.
inline BatchRun RunBatchHere(const std::vector<std::string>& args) {
  std::vector<const char*> argv = {"gavrol-batch"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  std::ostringstream out, err;
  BatchRun run;
  run.status =
      batch::RunBatch(static_cast<int>(argv.size()), argv.data(), out, err, GAVROL_BATCH_BINARY);
  run.out = out.str();
  run.err = err.str();
  return run;
}

// `binary` ARGS as a child process in `cwd`, with standard input from
// `input` (nothing by default). A child still running after five minutes
// is ended by an alarm, so that a run that hangs fails its test.
inline BatchRun RunChild(const std::string& binary, const std::vector<std::string>& args,
                         const std::filesystem::path& cwd, const std::vector<std::string>& env = {},
                         const std::string& input = "/dev/null") {
  TempDir capture;
  const std::string out_path = (capture.path() / "out").string();
  const std::string err_path = (capture.path() / "err").string();
  const pid_t pid = fork();
  if (pid == 0) {
    if (chdir(cwd.c_str()) != 0) _exit(127);
    alarm(300);
    const int in = open(input.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    for (const std::string& e : env) putenv(const_cast<char*>(e.c_str()));
    std::vector<char*> argv;
    std::string program = binary;
    argv.push_back(program.data());
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  BatchRun run;
  int status = 0;
  struct rusage usage {};
  wait4(pid, &status, 0, &usage);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.out = ReadFile(out_path);
  run.err = ReadFile(err_path);
  run.max_rss_kb = usage.ru_maxrss;
  return run;
}

// The lines of a CSV text (CR LF or LF ends), and the fields of one line
// that has no quoted fields.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

inline std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string::npos) return fields;
    start = comma + 1;
  }
}

// The value of column `name` in data line `row` (1 = the first client) of
// a results table.
inline std::string Column(const std::string& table, std::size_t row, const std::string& name) {
  const std::vector<std::string> lines = Lines(table);
  const std::vector<std::string> header = Fields(lines.at(0));
  const std::vector<std::string> values = Fields(lines.at(row));
  for (std::size_t i = 0; i < header.size(); ++i) {
    if (header[i] == name) return values.at(i);
  }
  ADD_FAILURE() << "no column " << name;
  return {};
}

}  // namespace gavrol::testing
