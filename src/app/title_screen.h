// The title screen of start-up and the distribution screen.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ui/program.h"

namespace gavrol {

// Draws the title and waits for a key.
void TitleScreen(Program& program);
// The comments-and-contact screen; returns after one key.
void DistributionInfo(Program& program);

// Whoever distributes this build: the contact the build was configured with.
std::string_view ContactName();
std::string_view ContactEmail();

// One text of the distribution screen's contact rows, at its row and column.
struct ScreenText {
  int row;
  int col;
  std::string text;
};
// The contact rows (10-14 and 16) for a contact's name and mail address,
// each cut to the room it has inside the frame.
std::vector<ScreenText> ContactRows(std::string_view name, std::string_view email);

}  // namespace gavrol
