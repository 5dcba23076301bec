#include "platform/console.h"

#include <algorithm>

namespace gavrol {

void Console::SetColors(int foreground, int background) {
  // Colour numbers come unchecked from the setup file: keep what the text
  // mode can show instead of failing.
  fg_ = foreground & 31;
  bg_ = background & 7;
}

void Console::Locate(int row, int col) {
  row_ = std::clamp(row, 1, ScreenBuffer::kRows);
  col_ = std::clamp(col, 1, ScreenBuffer::kCols);
}

Cell Console::Blank() const {
  return Cell{' ', static_cast<std::uint8_t>(fg_), static_cast<std::uint8_t>(bg_)};
}

void Console::LineFeed() {
  col_ = 1;
  if (row_ < kScrollBottom) {
    ++row_;
  } else if (row_ == kScrollBottom) {
    screen_.ScrollUp(1, kScrollBottom, Blank());
  } else {
    // A line ended on row 25 scrolls the text above it; the cursor stays on
    // the last scrolling row.
    screen_.ScrollUp(1, kScrollBottom, Blank());
    row_ = kScrollBottom;
  }
}

void Console::Write(std::string_view text) {
  for (char c : text) {
    if (col_ > ScreenBuffer::kCols) LineFeed();
    Cell& cell = screen_.At(row_, col_);
    cell = Blank();
    cell.ch = static_cast<std::uint8_t>(c);
    ++col_;
  }
}

void Console::WriteLine(std::string_view text) {
  Write(text);
  LineFeed();
}

void Console::Clear() {
  screen_.Fill(Blank());
  row_ = 1;
  col_ = 1;
}

void Console::F1Interrupt(bool read) {
  ahead_.clear();
  if (observer_ != nullptr) {
    if (read) {
      observer_->KeyRead(Key::Extended(scan::kF1));
    } else {
      observer_->F1TypedAhead();
    }
  }
  throw ReturnToMainMenu{};
}

std::optional<Key> Console::Take(bool read) {
  while (!ahead_.empty()) {
    Key key = ahead_.front();
    ahead_.pop_front();
    if (!key.IsF1()) {
      if (read && observer_ != nullptr) observer_->KeyRead(key);
      return key;
    }
    if (f1_armed_) F1Interrupt(read);
    // Before the trap is armed F1 does nothing at all.
  }
  return std::nullopt;
}

Key Console::ReadKey() {
  for (;;) {
    while (ahead_.empty()) Fetch(true);
    if (std::optional<Key> key = Take(true)) return *key;
  }
}

std::optional<Key> Console::PendingKey() {
  Fetch(false);
  return Take(false);
}

bool Console::KeyWaiting() {
  Fetch(false);
  return !ahead_.empty();
}

void Console::DiscardPending() {
  CheckF1();
  ahead_.clear();
}

void Console::CheckF1() {
  Fetch(false);
  if (f1_armed_ && std::any_of(ahead_.begin(), ahead_.end(), [](Key k) { return k.IsF1(); })) {
    F1Interrupt(false);
  }
}

std::string Console::ReadLine() {
  std::string line;
  for (;;) {
    Key key = ReadKey();
    if (key.Is(kEnter)) break;
    if (key.Is(kBackspace) || key.IsExtended(scan::kLeft)) {
      if (!line.empty()) {
        line.pop_back();
        if (col_ > 1) --col_;
        Write(" ");
        --col_;
      }
      continue;
    }
    if (!key.extended() && key.ascii >= 32) {
      line.push_back(static_cast<char>(key.ascii));
      Write(std::string_view(&line.back(), 1));
    }
  }
  LineFeed();
  return line;
}

}  // namespace gavrol
