// The context every screen receives: the console, the platform services, the
// settings in force and the unit descriptions, and the error handler. Screens
// take it by reference; tests build a fresh one on the in-memory console.
#pragma once

#include <string>
#include <vector>

#include "core/runtime_error.h"
#include "core/settings.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/shell.h"

namespace gavrol {

struct Program {
  Console& console;
  FileSystem& files;
  PrinterDevice& printer;
  Shell& shell;
  ErrorHandler& errors;
  Settings settings;
  UnitDescriptions units;
  // Set to "X" by the error screen when a typed file name is refused; the
  // output steps that write to a typed name clear it before opening.
  std::string bad_file_name_marker;
  // True while a file name the user typed is opened as the destination of
  // a report or a record (see OpenDestination).
  bool opening_typed_destination = false;
  // Told on standard error once the program has ended and the terminal is
  // restored (how to make a system directory of one's own, say).
  std::vector<std::string> notes = {};
  // Files the session itself keeps writing (the key record of --record): a
  // report or record typed with one of their names would replace the file
  // or splice into it, so they are refused like the system files.
  std::vector<std::string> session_files = {};

  // A system file's name: SystemPath followed by `name`.
  std::string SystemFile(const std::string& name) const { return settings.SystemPath + name; }
  // Runs one step under the error handler (see RunStep).
  template <typename Step>
  bool Run(Step&& step) {
    return RunStep(errors, std::forward<Step>(step));
  }
};

}  // namespace gavrol
