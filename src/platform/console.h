// The console every screen draws on and reads keys from: an 80 x 25 cell
// buffer with a DOS-style cursor and current colours, and a keyboard with a
// type-ahead queue and the program-wide F1 trap.
//
// Two consoles implement it: the terminal console (ncursesw) and the
// in-memory console used by the tests and the keystroke script mode. They
// differ only in where keys come from and where the cells go, so every
// screen runs the same on both.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

#include "platform/key.h"
#include "platform/screen_buffer.h"

namespace gavrol {

// Told of the keys the program acts on (for the key record of --record):
// keys a read returned and F1s the trap acted on, never the keys a purge or
// a "press any key" wait discarded.
class KeyObserver {
 public:
  virtual ~KeyObserver() = default;
  // A key a key read returned, or an F1 the trap acted on at a key read.
  virtual void KeyRead(Key key) = 0;
  // The trap acted on an F1 found typed ahead between key reads (by a purge
  // or a check between the steps of long work): it came after the last key
  // read and before the program next read one.
  virtual void F1TypedAhead() = 0;
};

// Thrown by a key read when F1 is pressed while the trap is armed: the running
// screen is abandoned and the main menu loop takes over.
struct ReturnToMainMenu {};

class Console {
 public:
  // Rows 1 to kScrollBottom scroll when text runs past the bottom; row 25
  // stays put (it carries hints such as the F1 line).
  static constexpr int kScrollBottom = 24;

  virtual ~Console() = default;

  // ---- Screen
  const ScreenBuffer& screen() const { return screen_; }

  // The current colours: foreground 0-15 (plus 16 to blink), background 0-7;
  // a background of 8-15 shows as that number less 8.
  void SetColors(int foreground, int background);
  int foreground() const { return fg_; }
  int background() const { return bg_; }

  void Locate(int row, int col);
  int row() const { return row_; }
  int col() const { return col_; }

  // Writes code page 437 text at the cursor in the current colours. Past
  // column 80 the text continues on the next line.
  void Write(std::string_view text);
  // Writes `text`, then ends the line (scrolling when the cursor is on the
  // last scrolling row).
  void WriteLine(std::string_view text = {});
  // Blanks the screen in the current colours; the cursor goes to (1, 1).
  void Clear();
  virtual void Beep() = 0;

  // ---- Keyboard
  // While armed, reading F1 throws ReturnToMainMenu; before, F1 is ignored.
  void ArmF1Trap(bool armed) { f1_armed_ = armed; }
  bool f1_armed() const { return f1_armed_; }

  // Waits for a key and returns it.
  Key ReadKey();
  // A key already typed, or none.
  std::optional<Key> PendingKey();
  bool KeyWaiting();
  // Discards every key typed ahead.
  void DiscardPending();
  // Between the steps of long work: acts on an F1 typed meanwhile.
  void CheckF1();
  // The line input of the console: echoes what is typed at the cursor,
  // Backspace rubs out, Enter ends the line.
  std::string ReadLine();

  // Tells `observer` (or nobody, with nullptr) of every key acted on.
  void SetKeyObserver(KeyObserver* observer) { observer_ = observer; }

  // ---- Handing the terminal to another program (the shell) and back.
  virtual void Suspend() {}
  virtual void Resume() {}

 protected:
  // Moves keys that have been typed into the type-ahead queue with Enqueue().
  // With `wait`, blocks until at least one key is queued.
  virtual void Fetch(bool wait) = 0;
  void Enqueue(Key key) { ahead_.push_back(key); }

  ScreenBuffer screen_;

 private:
  Cell Blank() const;
  void LineFeed();
  // Takes the next queued key other than F1, if any; throws on F1 when the
  // trap is armed. `read` tells whether a key read takes it (else a purge).
  std::optional<Key> Take(bool read);
  void F1Interrupt(bool read);

  std::deque<Key> ahead_;
  KeyObserver* observer_ = nullptr;
  bool f1_armed_ = false;
  int fg_ = 7;
  int bg_ = 0;
  int row_ = 1;
  int col_ = 1;
};

}  // namespace gavrol
