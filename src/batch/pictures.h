// What a scorer hands over for one client's pictures and report page, and
// the sizes they are drawn at. Values only: the drawing is the pictures
// module's (batch/media.h), which the scorers never see.
#pragma once

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "charts/figure_values.h"

namespace gavrol::batch {

// One client's pictures and the figures of its report page.
struct ClientPictures {
  std::string stem;  // the files' name: client_id, or client_id_visit
  std::optional<charts::WeekProfile> profile;
  std::optional<charts::Calendar> calendar;
  // For the study's distributions; none: NA.
  std::optional<double> pda, phdd;
  std::string subheading;
  std::vector<std::string> table_header;
  std::vector<std::vector<std::string>> table_rows;
};

// The picture files of one client; a picture's size follows its content.
struct PictureSize {
  int width, height;
};

inline PictureSize ProfilePictureSize() { return {1200, 600}; }

inline PictureSize CalendarPictureSize(const charts::Calendar& calendar) {
  const int rows = (static_cast<int>(calendar.days.size()) + calendar.first_weekday + 6) / 7;
  return {640, std::max(420, 100 + 34 * rows)};
}

// The size a client's picture is drawn at: its file's, or on a report page
// a narrower profile, so that its text stays readable on A4.
inline PictureSize PictureSizeOf(const ClientPictures& client, bool on_page = false) {
  if (client.calendar) return CalendarPictureSize(*client.calendar);
  return on_page ? PictureSize{760, 440} : ProfilePictureSize();
}

// The study's distributions picture.
inline constexpr PictureSize kStudyPictureSize{1200, 520};

}  // namespace gavrol::batch
