// The names of the files that make up a system directory. A report or a
// record typed for a file must never land on one of them: the next start-up
// would find a table where its settings or its library were.
#pragma once

#include <array>

namespace gavrol {

inline constexpr const char* kSetupFile = "SETUP.DAT";
inline constexpr const char* kLibraryFile = "ALCONT.DAT";
inline constexpr const char* kInfoFile = "info.bac";
// The file the Form 90 records gather in; appending one there is its use.
inline constexpr const char* kForm90RecordsFile = "match.f90";

// With the prose file, whose name the settings give.
inline constexpr std::array<const char*, 4> kSystemFiles = {kSetupFile, kLibraryFile, kInfoFile,
                                                            kForm90RecordsFile};

}  // namespace gavrol
