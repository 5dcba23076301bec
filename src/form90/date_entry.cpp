#include "form90/date_entry.h"

#include <string>

#include "form90/calendar.h"
#include "ui/primitives.h"

namespace gavrol {

std::optional<std::int32_t> EnteredDate(Program& program, std::string_view text) {
  std::optional<std::int32_t> day = ReadTypedDate(text);
  if (day) return day;
  program.console.Beep();
  const std::string line = "Date not understood: type it as mm-dd-yyyy, e.g. 03-15-1992.  Press any key.";
  WriteAt(program, 23, 1, line);
  DiscardKeys(program, 13);
  WaitKey(program);
  WriteAt(program, 23, 1, std::string(line.size(), ' '));
  return std::nullopt;
}

}  // namespace gavrol
