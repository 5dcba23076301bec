// Opening the file a user typed as the destination of a report (BAC tables,
// the Form 90 summary sheet, the weekly report) or of a Form 90 record.
#pragma once

#include <string>

#include "platform/files.h"
#include "ui/program.h"

namespace gavrol {

// True when `name` stands for one of the files of the system directory in
// use (SETUP.DAT, ALCONT.DAT, info.bac, the prose file, match.f90), under any
// spelling of its path or through any link; match.f90 does not count when
// `mode` appends, as appending records there is what it is for; nor one of
// the session's own files (`Program::session_files`), in any mode.
bool NamesSystemFile(const Program& program, const std::string& name, TextMode mode);

// Opens `name` for output or append. A name of a system file is refused as
// a bad file name is (error 64: the invalid-filename box, nothing written).
// A `typed` name whose directory is missing or may not be written is refused
// the same way, after its box (the error screen sees
// `opening_typed_destination`). The caller clears the bad-file-name marker
// first and checks it after.
TextFile OpenDestination(Program& program, const std::string& name, TextMode mode,
                         bool typed = true);

}  // namespace gavrol
