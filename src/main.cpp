// gavrol: the program's entry point. Chooses the console (the terminal, or
// the in-memory screen of the keystroke script mode), builds the program's
// context and runs it; every way out restores the terminal first and reports
// on standard error after that.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>

#include "app/error_screen.h"
#include "app/gavrol.h"
#include "app/init_dir.h"
#include "platform/key_record.h"
#include "platform/key_script.h"
#include "platform/memory_console.h"
#include "platform/terminal/terminal_console.h"

namespace {

constexpr const char* kUsage =
    "Usage: gavrol [--script FILE] [--record FILE] [M]\n"
    "       gavrol --init DIR\n"
    "\n"
    "Gavrol computes standard drink units, blood alcohol estimates and tables,\n"
    "quantity/frequency totals, Form 90 summaries and weekly BAC profiles on an\n"
    "80 x 25 text screen. Run it in its system directory (the one holding\n"
    "SETUP.DAT); elsewhere it asks for that directory.\n"
    "\n"
    "  M, m          use the monochrome colours for this run\n"
    "  --init DIR    create DIR as your own system directory, with copies of the\n"
    "                files installed with the program (SETUP.DAT, ALCONT.DAT,\n"
    "                info.bac, prose.txt), and exit; existing files are never\n"
    "                overwritten. Then start the program in DIR.\n"
    "  --script FILE run on an in-memory screen with keystrokes read from FILE,\n"
    "                then print the screen as text when the keystrokes run out\n"
    "  --record FILE keep every key of the session, with its time, in FILE (a new\n"
    "                file, mode 0600), as a keystroke script for --script\n"
    "  --help        show this help and exit\n"
    "  --version     show the version and exit\n"
    "\n"
    "Environment: GAVROL_PRINTER=file:PATH appends print jobs to PATH; any other\n"
    "value is a command that receives each job on its standard input; unset,\n"
    "jobs go to lp.\n";

// What a mistake on the command line shows, after the mistake.
constexpr const char* kShortUsage =
    "Usage: gavrol [--script FILE] [--record FILE] [M]\n"
    "       gavrol --init DIR\n"
    "Run 'gavrol --help' for the options.\n";

struct Options {
  std::optional<std::string> script;
  std::optional<std::string> init;
  std::optional<std::string> record;
  std::string command_tail;
  bool help = false;
  bool version = false;
  std::string error;
};

// The options are CLI11's; what is left over keeps the colour switch's rule:
// the first plain argument is the command tail, any other plain argument and
// any single-dash word (-m) are ignored, as they always were. An unknown
// --option is a mistake, refused rather than silently ignored, so a mistyped
// --scirpt does not start the real terminal.
Options ParseOptions(int argc, char** argv) {
  Options options;
  CLI::App app{"gavrol", "gavrol"};
  app.set_help_flag();
  app.allow_extras();
  app.add_flag("-h,--help", options.help);
  app.add_flag("--version", options.version);
  std::string script, init, record;
  CLI::Option* script_option = app.add_option("--script", script);
  CLI::Option* init_option = app.add_option("--init", init);
  CLI::Option* record_option = app.add_option("--record", record);
  for (CLI::Option* option : {script_option, init_option, record_option}) {
    option->multi_option_policy(CLI::MultiOptionPolicy::TakeLast);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    const std::string what = e.what();
    if (what.find("--script") != std::string::npos) {
      options.error = "--script needs a file name";
    } else if (what.find("--init") != std::string::npos) {
      options.error = "--init needs a directory";
    } else if (what.find("--record") != std::string::npos) {
      options.error = "--record needs a file name";
    } else {
      options.error = what;
    }
    return options;
  }
  if (script_option->count() > 0) options.script = script;
  if (init_option->count() > 0) options.init = init;
  if (record_option->count() > 0) options.record = record;
  for (const std::string& arg : app.remaining()) {
    if (arg.starts_with("--") && arg.size() > 2) {
      options.error = "unknown option " + arg.substr(0, arg.find('='));
      return options;
    }
    if (!arg.empty() && arg[0] == '-') continue;  // never the colour switch
    if (options.command_tail.empty()) options.command_tail = arg;
  }
  return options;
}

std::optional<std::string> PrinterSetting() {
  const char* value = std::getenv("GAVROL_PRINTER");
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

void ReportLines(const std::vector<std::string>& lines) {
  for (const std::string& line : lines) std::cerr << "gavrol: " << line << '\n';
}

// Runs the program on `console`; returns the exit status.
int RunProgram(gavrol::Console& console, bool detached, const std::string& command_tail,
               const std::vector<std::string>& session_files, const std::function<void()>& on_end) {
  gavrol::ErrorScreen errors;
  gavrol::FileSystem files(errors);
  std::unique_ptr<gavrol::PrinterDevice> printer = gavrol::MakePrinterDevice(PrinterSetting());
  gavrol::SystemShell shell(detached);
  gavrol::Program program{console, files, *printer, shell, errors, {}, {}, {}};
  program.session_files = session_files;
  errors.Attach(program);
  int status = 0;
  try {
    gavrol::RunGavrol(program, command_tail);
    on_end();
  } catch (const gavrol::ScriptEnded&) {
    on_end();
  } catch (const gavrol::ProgramEnd& end) {
    on_end();
    ReportLines(end.lines);
    status = end.status;
  }
  ReportLines(program.notes);
  return status;
}

// The running program's file, for finding the files installed beside it.
std::filesystem::path Executable(const char* argv0) {
  std::error_code ec;
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) return self;
  return std::filesystem::absolute(argv0, ec);
}

// Runs the program, telling `record` (when there is one) of its keys; the
// console is gone when `on_end` has run.
int Run(gavrol::Console& console, bool detached, const Options& options, gavrol::KeyRecord* record,
        const std::function<void()>& on_end) {
  if (record != nullptr) console.SetKeyObserver(record);
  std::vector<std::string> session_files;
  if (record != nullptr) session_files.push_back(*options.record);
  const int status = RunProgram(console, detached, options.command_tail, session_files, on_end);
  if (record != nullptr && !record->failure().empty()) {
    std::cerr << "gavrol: the key record " << *options.record << " is incomplete: "
              << record->failure() << '\n';
  }
  return status;
}

int InitDirectory(const std::string& dir, const char* argv0) {
  const std::filesystem::path executable = Executable(argv0);
  std::optional<std::filesystem::path> defaults = gavrol::FindDefaultFiles(executable);
  if (!defaults) {
    std::cerr << "gavrol: cannot find the files installed with the program (looked in "
              << (executable.parent_path() / ".." / "share" / "gavrol").lexically_normal().string()
              << ")\n";
    return 1;
  }
  // Started through PATH, the name alone starts it again; otherwise its path.
  const std::string start =
      std::string(argv0).find('/') == std::string::npos ? std::string(argv0) : executable.string();
  gavrol::InitOutcome outcome = gavrol::InitSystemDirectory(dir, *defaults, start);
  (outcome.status == 0 ? std::cout : std::cerr) << outcome.message;
  return outcome.status;
}

}  // namespace

int main(int argc, char** argv) {
  Options options = ParseOptions(argc, argv);
  if (!options.error.empty()) {
    std::cerr << "gavrol: " << options.error << '\n' << kShortUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kUsage;
    return 0;
  }
  if (options.version) {
    std::cout << "gavrol 2.01\n";
    return 0;
  }
  if (options.init) return InitDirectory(*options.init, argv[0]);

  // Created before the terminal is taken over, so that a refusal is read
  // on a terminal as it was.
  std::optional<gavrol::KeyRecord> record;
  if (options.record) {
    try {
      record.emplace(*options.record);
    } catch (const std::exception& e) {
      std::cerr << "gavrol: " << e.what() << '\n';
      return 2;
    }
  }
  gavrol::KeyRecord* recording = record ? &*record : nullptr;

  if (options.script) {
    std::ifstream in(*options.script, std::ios::binary);
    if (!in) {
      std::cerr << "gavrol: cannot read the keystroke script " << *options.script << '\n';
      return 2;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    gavrol::MemoryConsole console;
    console.TypeScript(gavrol::ParseKeyScript(text));
    return Run(console, true, options, recording, [&] { std::cout << console.Dump(); });
  }

  try {
    std::unique_ptr<gavrol::Console> console = gavrol::MakeTerminalConsole();
    return Run(*console, false, options, recording, [&] { console.reset(); });
  } catch (const std::exception& e) {
    gavrol::RestoreTerminalNow();
    std::cerr << "gavrol: " << e.what() << '\n';
    return 70;
  }
}
