#include "app/title_screen.h"

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ui/primitives.h"

namespace gavrol {
namespace {

// The block-letter name. '#' is the full-block ground (219), '.' the medium
// shade of the letters (177), '^' an upper half block (223) and '_' a lower
// half block (220).
constexpr std::array<const char*, 8> kBanner = {
    "###############################################################################",
    "#########......######....#####..####..###.......#####......####..##############",
    "########..##########..##..####..####..###..####..###..####..###..##############",
    "########..##...####........####..##..####.......####..####..###..##############",
    "########..####..###..####..#####....#####..###..####..####..###..##############",
    "#########......####..####..######..######..####..####......####........########",
    "#########^^^^^^####^^####^^######^^######^^####^^####^^^^^^####^^^^^^^^########",
    "######___________________________________________________________________######",
};

constexpr const char* kDescriptiveTitle = "Alcohol Research and Clinical Calculation Tool";

// Rows 14-18 of the box: the names, a blank line, the institution, a blank
// line, the rights notice.
constexpr std::array<const char*, 5> kCredits = {
    "Written and maintained by the Gavrol project",
    "",
    "Gavrol: free software for alcohol research",
    "",
    "Free to use, study and share; no warranty",
};

std::string BannerRow(const char* pattern) {
  std::string row;
  for (const char* c = pattern; *c != '\0'; ++c) {
    switch (*c) {
      case '.': row.push_back('\xB1'); break;
      case '^': row.push_back('\xDF'); break;
      case '_': row.push_back('\xDC'); break;
      default: row.push_back('\xDB'); break;
    }
  }
  return row;
}

std::string Centred(std::string_view text, std::size_t width) {
  std::size_t left = (width - text.size()) / 2;
  std::string line(left, ' ');
  line += text;
  line.resize(width, ' ');
  return line;
}

}  // namespace

#ifndef GAVROL_CONTACT_NAME
#define GAVROL_CONTACT_NAME "The Gavrol project"
#endif
#ifndef GAVROL_CONTACT_EMAIL
#define GAVROL_CONTACT_EMAIL "dev@gavrol.invalid"
#endif

std::string_view ContactName() { return GAVROL_CONTACT_NAME; }
std::string_view ContactEmail() { return GAVROL_CONTACT_EMAIL; }

std::vector<ScreenText> ContactRows(std::string_view name, std::string_view email) {
  // The frame's inside ends at column 79. The name stops short of the
  // E-Mail heading at column 54; an address too wide for the right-hand
  // column goes on a row of its own under the name.
  constexpr std::size_t kNameRoom = 34;
  constexpr std::size_t kRightRoom = 26;
  constexpr std::size_t kWideRoom = 61;
  std::vector<ScreenText> rows;
  rows.push_back({10, 2, "Correspondence:  " + std::string(name.substr(0, kNameRoom))});
  rows.push_back({11, 19, "by e-mail: there is no"});
  rows.push_back({12, 19, "postal address"});
  rows.push_back({10, 54, "E-Mail"});
  if (email.size() <= kRightRoom) {
    rows.push_back({11, 54, std::string(email)});
  } else {
    rows.push_back({11, 54, "the address below"});
    rows.push_back({13, 19, std::string(email.substr(0, kWideRoom))});
  }
  rows.push_back({16, 2, "Phone:  none; please write to the E-Mail address"});
  return rows;
}

void TitleScreen(Program& program) {
  Console& console = program.console;
  const std::string bar = "\xB3";
  console.Locate(1, 1);
  console.WriteLine(std::string(79, '\xDB'));
  for (const char* pattern : kBanner) console.WriteLine(BannerRow(pattern));
  console.WriteLine(std::string(46, '\xDB') + " Version 2.01 " + std::string(19, '\xDB'));
  const int box_col = 11;
  const std::size_t inner = 56;
  WriteAt(program, 11, box_col, "\xDA" + std::string(inner, '\xC4') + "\xBF");
  WriteAt(program, 12, box_col, bar + Centred(kDescriptiveTitle, inner) + bar);
  WriteAt(program, 13, box_col, "\xC3" + std::string(inner, '\xC4') + "\xB4");
  for (std::size_t i = 0; i < kCredits.size(); ++i) {
    WriteAt(program, 14 + static_cast<int>(i), box_col, bar + Centred(kCredits[i], inner) + bar);
  }
  WriteAt(program, 19, box_col, "\xC0" + std::string(inner, '\xC4') + "\xD9");
  WriteAt(program, 21, 28, "Press any key to continue.");
  FlushKeyboard(program);
  WaitKey(program);
}

void DistributionInfo(Program& program) {
  program.console.Clear();
  DiscardKeys(program, 10);
  DrawBox(program, 1, 1, 21, 78);
  WriteAt(program, 2, 2, "Please let us know of any comments or suggestions you have regarding");
  WriteAt(program, 3, 2, "this program, and report any errors you notice in the program.");
  // The contact lines lead to the mail address this build was configured
  // with, so that the closing lines' "Please use E-Mail" can be followed.
  for (const ScreenText& text : ContactRows(ContactName(), ContactEmail())) {
    WriteAt(program, text.row, text.col, text.text);
  }
  WriteAt(program, 15, 2, std::string(68, ' '));
  WriteAt(program, 17, 2, std::string(68, ' '));
  WriteAt(program, 18, 5, "Please use E-Mail if possible as it will get the quickest reply.");
  WriteAt(program, 19, 5, "I can provide limited software support as time permits via E-mail");
  WriteAt(program, 21, 5, "Press any key to continue");
  DiscardKeys(program, 13);
  WaitKey(program);
}

}  // namespace gavrol
