#include "core/system_files.h"

#include <string_view>

#include <gtest/gtest.h>

#include "app/setup_file.h"
#include "calc/info_file.h"
#include "form90/record_output.h"
#include "library/beverage_file.h"

namespace gavrol {
namespace {

// The list that guards the system files against reports names the files the
// subsystems really open.
TEST(SystemFilesTest, AreTheFilesTheSubsystemsOpen) {
  EXPECT_EQ(std::string_view(kSetupFile), kSetupFileName);
  EXPECT_EQ(std::string_view(kLibraryFile), kLibraryFileName);
  EXPECT_EQ(std::string_view(kInfoFile), kInfoFileName);
  EXPECT_EQ(std::string_view(kForm90RecordsFile), kForm90DataFile);
}

}  // namespace
}  // namespace gavrol
