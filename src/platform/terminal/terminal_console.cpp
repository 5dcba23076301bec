// The terminal console.
//
// Input bypasses ncurses: bytes are read from /dev/tty and decoded by
// KeyDecoder, because ncurses' key tables depend on terminfo entries that
// miss half of what real terminals send (F1 alone has three spellings), and
// because poll() on our own descriptor lets a signal wake the key wait
// through a self-pipe. Output bypasses ncurses' screen too: ScreenWriter
// sends only the cells that changed, in as few bytes as it can, and the
// whole update goes out in one write when the program waits for a key.
// ncurses' terminfo layer supplies the terminal's strings.
//
// The terminal stays in cbreak mode with ISIG on, so that Ctrl+C, Ctrl+\ and
// Ctrl+Z are the kernel's signals; the handlers below turn them into an
// orderly end or a stop. XON/XOFF and the extended input characters (Ctrl+V,
// Ctrl+O) are off: the program has no use for them and Ctrl+S must not
// freeze the screen.

#include "platform/terminal/terminal_console.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "core/runtime_error.h"
#include "platform/colour_map.h"
#include "platform/cp437.h"
#include "platform/glyph_fallback.h"
#include "platform/key_decoder.h"
#include "platform/terminal/screen_writer.h"
#include "platform/terminal/terminal_description.h"

namespace gavrol {
namespace {

using Clock = std::chrono::steady_clock;

// Screen updates while the program computes without waiting for keys: often
// enough to show progress, rarely enough not to slow it down.
constexpr auto kProgressInterval = std::chrono::milliseconds(50);
// How long a lone ESC waits for the rest of a sequence unless ESCDELAY says
// otherwise: long enough for a sequence split over a slow ssh link, short
// enough that Esc does not feel sluggish.
constexpr int kDefaultEscapeDelayMs = 40;

// ---- State shared with the signal handlers (async-signal-safe access only)

volatile sig_atomic_t g_end_signal = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;
// The terminal is in our modes: not yet restored, not handed to a child.
volatile sig_atomic_t g_program_mode = 0;
int g_wake_fd = -1;
int g_tty_fd = -1;
termios g_shell_modes{};
termios g_program_modes{};
// Precomputed from terminfo so that a handler only has to write() them.
char g_leave[256];
std::size_t g_leave_length = 0;
char g_enter[256];
std::size_t g_enter_length = 0;

void Wake() {
  if (g_wake_fd < 0) return;
  const char byte = 1;
  [[maybe_unused]] ssize_t written = write(g_wake_fd, &byte, 1);
}

void WriteAll(const char* text, std::size_t length) {
  while (length > 0) {
    const ssize_t n = write(g_tty_fd, text, length);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text += n;
    length -= static_cast<std::size_t>(n);
  }
}

// Puts the terminal back as the shell had it, using nothing a signal handler
// may not use.
void LeaveProgramMode() {
  if (!g_program_mode) return;
  g_program_mode = 0;
  WriteAll(g_leave, g_leave_length);
  tcsetattr(g_tty_fd, TCSANOW, &g_shell_modes);
}

void EnterProgramMode() {
  tcsetattr(g_tty_fd, TCSADRAIN, &g_program_modes);
  WriteAll(g_enter, g_enter_length);
  g_program_mode = 1;
}

void OnEndSignal(int signo) {
  const int saved_errno = errno;
  if (g_end_signal == 0) g_end_signal = signo;
  Wake();
  errno = saved_errno;
}

void OnResize(int) {
  const int saved_errno = errno;
  g_resized = 1;
  Wake();
  errno = saved_errno;
}

void OnStop(int) {
  const int saved_errno = errno;
  // Only the terminal is given back; the console believes it is still in
  // program mode, which is true again once we continue.
  const bool ours = g_program_mode != 0;
  LeaveProgramMode();
  struct sigaction stop {};
  stop.sa_handler = SIG_DFL;
  sigemptyset(&stop.sa_mask);
  struct sigaction self {};
  sigaction(SIGTSTP, &stop, &self);
  sigset_t tstp;
  sigemptyset(&tstp);
  sigaddset(&tstp, SIGTSTP);
  sigprocmask(SIG_UNBLOCK, &tstp, nullptr);
  raise(SIGTSTP);  // stops here; OnContinue runs before raise() returns
  sigprocmask(SIG_BLOCK, &tstp, nullptr);
  sigaction(SIGTSTP, &self, nullptr);
  if (ours) EnterProgramMode();
  g_continued = 1;
  Wake();
  errno = saved_errno;
}

void OnContinue(int) {
  const int saved_errno = errno;
  // Continued after a SIGSTOP from outside: the shell may have changed the
  // modes meanwhile. (Within OnStop the terminal is the shell's here, and
  // OnStop takes it back itself.)
  if (g_program_mode) EnterProgramMode();
  g_continued = 1;
  Wake();
  errno = saved_errno;
}

struct sigaction g_previous[NSIG];

void OnCrash(int signo, siginfo_t* info, void*) {
  LeaveProgramMode();
  sigaction(signo, &g_previous[signo], nullptr);
  // Sent by kill() or raise() (abort() included): send it again, now to the
  // previous action. Raised by the processor: returning re-runs the faulting
  // instruction, which faults again under the previous action with the
  // original state (sanitizers and core dumps then see the real fault).
  if (info == nullptr || info->si_code <= 0) raise(signo);
}

constexpr int kEndSignals[] = {SIGINT, SIGQUIT, SIGTERM, SIGHUP};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kOtherSignals[] = {SIGWINCH, SIGTSTP, SIGCONT};

void Install(int signo, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  // Restarted, so that system calls are not cut short; the key wait wakes
  // through the self-pipe instead.
  action.sa_flags = SA_RESTART;
  sigaction(signo, &action, &g_previous[signo]);
}

void InstallHandlers() {
  for (int signo : kEndSignals) {
    struct sigaction current {};
    sigaction(signo, nullptr, &current);
    // Started with the signal ignored (nohup, a background job of a
    // non-interactive shell): keep it ignored. SIGTERM always ends us.
    if (signo != SIGTERM && current.sa_handler == SIG_IGN) {
      g_previous[signo] = current;
      continue;
    }
    Install(signo, OnEndSignal);
  }
  Install(SIGWINCH, OnResize);
  Install(SIGTSTP, OnStop);
  Install(SIGCONT, OnContinue);
  for (int signo : kCrashSignals) {
    struct sigaction action {};
    action.sa_sigaction = OnCrash;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
    sigaction(signo, &action, &g_previous[signo]);
  }
}

void RemoveHandlers() {
  for (int signo : kEndSignals) sigaction(signo, &g_previous[signo], nullptr);
  for (int signo : kOtherSignals) sigaction(signo, &g_previous[signo], nullptr);
  for (int signo : kCrashSignals) sigaction(signo, &g_previous[signo], nullptr);
}

// "UTF-8", "utf8", "ISO-8859-1" ... as lower case without punctuation.
std::string CodesetKey(const char* codeset) {
  std::string name;
  for (const char* p = codeset; p != nullptr && *p != '\0'; ++p) {
    if (std::isalnum(static_cast<unsigned char>(*p))) {
      name.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(*p))));
    }
  }
  return name;
}

int EscapeDelayMs() {
  const char* text = std::getenv("ESCDELAY");
  if (text == nullptr || *text == '\0') return kDefaultEscapeDelayMs;
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (*end != '\0' || value < 0) return kDefaultEscapeDelayMs;
  return static_cast<int>(std::clamp(value, 1L, 2000L));
}

// The VT100 character that stands for a line-drawing glyph in terminfo's
// acsc map; 0 for none.
char Vt100Character(LineGlyph glyph) {
  switch (glyph) {
    case LineGlyph::kNone:
      break;
    case LineGlyph::kUpperLeft:
      return 'l';
    case LineGlyph::kUpperRight:
      return 'k';
    case LineGlyph::kLowerLeft:
      return 'm';
    case LineGlyph::kLowerRight:
      return 'j';
    case LineGlyph::kHorizontal:
      return 'q';
    case LineGlyph::kVertical:
      return 'x';
    case LineGlyph::kLeftTee:
      return 't';
    case LineGlyph::kRightTee:
      return 'u';
    case LineGlyph::kTopTee:
      return 'w';
    case LineGlyph::kBottomTee:
      return 'v';
    case LineGlyph::kCross:
      return 'n';
    case LineGlyph::kBlock:
      return '0';
    case LineGlyph::kBoard:
      return 'h';
    case LineGlyph::kCheckerboard:
      return 'a';
    case LineGlyph::kDiamond:
      return '`';
    case LineGlyph::kBullet:
      return '~';
    case LineGlyph::kDegree:
      return 'f';
    case LineGlyph::kPlusMinus:
      return 'g';
    case LineGlyph::kLessEqual:
      return 'y';
    case LineGlyph::kGreaterEqual:
      return 'z';
    case LineGlyph::kPi:
      return '{';
    case LineGlyph::kSterling:
      return '}';
    case LineGlyph::kUpArrow:
      return '-';
    case LineGlyph::kDownArrow:
      return '.';
    case LineGlyph::kLeftArrow:
      return ',';
    case LineGlyph::kRightArrow:
      return '+';
  }
  return 0;
}

// The words as lines of at most `width` characters, for the request shown
// on a small terminal; a word longer than a line is cut.
std::vector<std::string> Wrap(const std::vector<std::string>& words, int width) {
  const auto limit = static_cast<std::size_t>(std::max(width, 1));
  std::vector<std::string> lines;
  std::string line;
  for (const std::string& word : words) {
    if (!line.empty() && line.size() + 1 + word.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
    if (!line.empty()) line += ' ';
    line += word;
    while (line.size() > limit) {
      lines.push_back(line.substr(0, limit));
      line.erase(0, limit);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

class TerminalConsole;
TerminalConsole* g_live = nullptr;

class TerminalConsole : public Console {
 public:
  TerminalConsole();
  ~TerminalConsole() override;
  TerminalConsole(const TerminalConsole&) = delete;
  TerminalConsole& operator=(const TerminalConsole&) = delete;

  void Beep() override;
  void Suspend() override;
  void Resume() override;
  void Restore();

 protected:
  void Fetch(bool wait) override;

 private:
  void Open();
  void Close();
  void SetUpWriter(const TerminalDescription& terminal);
  // Acts on signals that arrived: throws ProgramEnd for an end signal.
  void ActOnSignals();
  void UpdateSize();
  // Reads what the terminal has sent; returns the keys queued.
  int ReadInput();
  int TakeKeys();
  void Render();
  void PaintEnlargeRequest();
  // Sends `out_` to the terminal in one write, and empties it.
  void Flush();
  // Puts the cursor on the bottom line, where the shell carries on when
  // the terminal has no separate full screen to leave.
  void LeaveAtBottom();

  int in_fd_ = -1;
  int out_fd_ = -1;
  int wake_read_fd_ = -1;
  int wake_write_fd_ = -1;
  bool terminfo_loaded_ = false;
  bool handlers_installed_ = false;
  bool restored_ = false;
  bool suspended_ = false;

  bool utf8_ = true;
  KeyDecoder decoder_;
  int escape_delay_ms_ = kDefaultEscapeDelayMs;
  Clock::time_point last_input_{};

  // The terminal's size, and what it shows.
  int rows_ = ScreenBuffer::kRows;
  int cols_ = ScreenBuffer::kCols;
  ScreenWriter writer_;
  std::string out_;
  bool showing_request_ = false;
  Clock::time_point last_render_{};
  std::function<std::string(int, int)> move_to_;
  std::string clear_all_;
  std::string bell_;
};

TerminalConsole::TerminalConsole() {
  if (g_live != nullptr) throw std::logic_error("a terminal console is active already");
  try {
    Open();
  } catch (...) {
    Close();
    throw;
  }
  g_live = this;
}

TerminalConsole::~TerminalConsole() {
  Restore();
  Close();
  g_live = nullptr;
}

void TerminalConsole::Open() {
  // The character type only: numbers are written by our own rules, never
  // by the locale's.
  std::setlocale(LC_CTYPE, "");
  const std::string codeset = CodesetKey(nl_langinfo(CODESET));
  utf8_ = codeset == "utf8";
  // Typed text is read as UTF-8 unless the locale says ISO 8859: with the C
  // locale (LANG unset on many servers) the terminal itself is still most
  // likely UTF-8, although its output must then keep to ASCII and ACS.
  decoder_ = KeyDecoder(codeset.starts_with("iso8859") ? KeyDecoder::Charset::kLatin1
                                                       : KeyDecoder::Charset::kUtf8);
  escape_delay_ms_ = EscapeDelayMs();

  // Two descriptions of the terminal: input non-blocking, output blocking,
  // so that a large update is written whole.
  in_fd_ = open("/dev/tty", O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (in_fd_ < 0)
    throw std::runtime_error(std::string("cannot open the terminal: ") + std::strerror(errno));
  out_fd_ = open("/dev/tty", O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (out_fd_ < 0)
    throw std::runtime_error(std::string("cannot open the terminal: ") + std::strerror(errno));
  if (tcgetattr(out_fd_, &g_shell_modes) != 0)
    throw std::runtime_error("/dev/tty is not a terminal");
  g_tty_fd = out_fd_;

  LoadTerminfo(out_fd_);
  terminfo_loaded_ = true;
  const TerminalDescription terminal = DescribeTerminal();
  if (!terminal.capabilities.move_to) {
    throw std::runtime_error("the terminal cannot move its cursor: set TERM to its name");
  }

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_NONBLOCK | O_CLOEXEC) != 0)
    throw std::runtime_error("cannot create a pipe");
  wake_read_fd_ = pipe_fds[0];
  wake_write_fd_ = pipe_fds[1];
  g_wake_fd = wake_write_fd_;
  g_end_signal = 0;
  g_resized = 0;
  g_continued = 0;
  InstallHandlers();
  handlers_installed_ = true;

  // Keys one by one, unechoed, with Ctrl+C, Ctrl+\ and Ctrl+Z as the
  // kernel's signals; Enter arrives as CR.
  termios modes = g_shell_modes;
  modes.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP);
  modes.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  modes.c_lflag |= ISIG;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  g_program_modes = modes;

  g_leave_length = std::min(terminal.leave.size(), sizeof g_leave);
  std::memcpy(g_leave, terminal.leave.data(), g_leave_length);
  g_enter_length = std::min(terminal.enter.size(), sizeof g_enter);
  std::memcpy(g_enter, terminal.enter.data(), g_enter_length);
  EnterProgramMode();  // from here on there is something to restore

  SetUpWriter(terminal);
  UpdateSize();
}

void TerminalConsole::Close() {
  if (g_program_mode) LeaveProgramMode();
  if (terminfo_loaded_) {
    UnloadTerminfo();
    terminfo_loaded_ = false;
  }
  if (handlers_installed_) {
    RemoveHandlers();
    handlers_installed_ = false;
  }
  g_wake_fd = -1;
  g_tty_fd = -1;
  if (in_fd_ >= 0) close(in_fd_);
  if (out_fd_ >= 0) close(out_fd_);
  in_fd_ = out_fd_ = -1;
  if (wake_read_fd_ >= 0) close(wake_read_fd_);
  if (wake_write_fd_ >= 0) close(wake_write_fd_);
  wake_read_fd_ = wake_write_fd_ = -1;
}

void TerminalConsole::Restore() {
  if (restored_) return;
  restored_ = true;
  if (!suspended_) {
    LeaveAtBottom();
    LeaveProgramMode();
  }
  g_program_mode = 0;
  if (out_fd_ >= 0) tcsetattr(out_fd_, TCSADRAIN, &g_shell_modes);
}

void TerminalConsole::SetUpWriter(const TerminalDescription& terminal) {
  CellLooks looks{};
  // Colour pairs are not ours to count: every combination is available.
  constexpr int kAnyPairs = 1 << 16;
  for (int fg = 0; fg < 32; ++fg) {
    for (int bg = 0; bg < 8; ++bg) {
      const TerminalColour colour = MapDosColour(fg, bg, terminal.colours, kAnyPairs);
      CellLook& look = looks[LookIndex(fg, bg)];
      if (terminal.colours > 0) {
        look.fg = colour.foreground;
        look.bg = colour.background;
      }
      look.bold = colour.bold && terminal.has_bold;
      look.blink = colour.blink && terminal.has_blink;
      look.reverse = colour.reverse && terminal.has_reverse;
    }
  }
  Glyphs glyphs{};
  for (int byte = 0; byte < 256; ++byte) {
    const auto b = static_cast<std::uint8_t>(byte);
    const FallbackGlyph fallback = NonUnicodeGlyph(b);
    Glyph& glyph = glyphs[b];
    glyph.text = std::string(1, fallback.ascii);
    if (utf8_) {
      // A character the C library thinks wider than one cell would shift
      // the rest of the row: the ASCII stand-in is shown instead.
      const auto wide = static_cast<wchar_t>(Cp437ToUnicode(b));
      if (wcwidth(wide) == 1) glyph.text = Cp437ToUtf8(b);
      continue;
    }
    const char vt100 = Vt100Character(fallback.line);
    const std::size_t at = terminal.alternate_map.find(vt100);
    // acsc holds pairs: the VT100 character, then the terminal's own.
    if (vt100 != 0 && at != std::string::npos && at % 2 == 0 &&
        at + 1 < terminal.alternate_map.size()) {
      glyph.text = std::string(1, terminal.alternate_map[at + 1]);
      glyph.alternate = true;
    }
  }
  TerminalCapabilities capabilities = terminal.capabilities;
  if (utf8_) {
    // Every glyph is a character of its own: the alternate set is not used.
    capabilities.enter_alternate.clear();
    capabilities.exit_alternate.clear();
  }
  move_to_ = capabilities.move_to;
  clear_all_ = capabilities.clear_all;
  bell_ = terminal.bell.empty() ? std::string("\a") : terminal.bell;
  writer_ = ScreenWriter(std::move(capabilities), looks, glyphs);
}

void TerminalConsole::UpdateSize() {
  winsize size{};
  if (ioctl(out_fd_, TIOCGWINSZ, &size) == 0 && size.ws_row > 0 && size.ws_col > 0) {
    rows_ = size.ws_row;
    cols_ = size.ws_col;
  }
  writer_.SetTerminalRows(std::max(rows_, ScreenBuffer::kRows));
  writer_.Invalidate();
  showing_request_ = false;
}

void TerminalConsole::ActOnSignals() {
  if (g_end_signal != 0) throw ProgramEnd{128 + g_end_signal, {}};
  if (suspended_ || restored_) return;
  if (g_resized) {
    g_resized = 0;
    UpdateSize();
  }
  if (g_continued) {
    g_continued = 0;
    UpdateSize();
  }
}

int TerminalConsole::TakeKeys() {
  int queued = 0;
  while (std::optional<Key> key = decoder_.Next()) {
    Enqueue(*key);
    ++queued;
  }
  return queued;
}

int TerminalConsole::ReadInput() {
  unsigned char buffer[256];
  for (int round = 0; round < 64; ++round) {
    const ssize_t n = read(in_fd_, buffer, sizeof buffer);
    if (n > 0) {
      for (ssize_t i = 0; i < n; ++i) decoder_.Add(buffer[i]);
      last_input_ = Clock::now();
      if (static_cast<std::size_t>(n) < sizeof buffer) break;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) break;
    // End of file or EIO: the terminal hung up. Nobody is left to answer a
    // prompt, so the program ends as on SIGHUP.
    if (g_end_signal == 0) g_end_signal = SIGHUP;
    throw ProgramEnd{128 + g_end_signal, {}};
  }
  return TakeKeys();
}

void TerminalConsole::Fetch(bool wait) {
  ActOnSignals();
  int queued = TakeKeys() + ReadInput();
  const auto escape_delay = std::chrono::milliseconds(escape_delay_ms_);
  if (decoder_.Pending() && Clock::now() - last_input_ >= escape_delay) {
    decoder_.Timeout();
    queued += TakeKeys();
  }
  if (!wait || queued > 0) {
    // Keys typed ahead, or a check between the steps of long work: the
    // screen is brought up to date now and then, not on every call.
    if (Clock::now() - last_render_ >= kProgressInterval) Render();
    return;
  }
  for (;;) {
    Render();
    int wait_ms = -1;
    if (decoder_.Pending()) {
      const auto left = escape_delay - (Clock::now() - last_input_);
      wait_ms = static_cast<int>(
          std::max<long long>(0, std::chrono::ceil<std::chrono::milliseconds>(left).count()));
    }
    pollfd fds[2] = {{in_fd_, POLLIN, 0}, {wake_read_fd_, POLLIN, 0}};
    const int ready = poll(fds, 2, wait_ms);
    if (ready < 0 && errno != EINTR) throw ProgramEnd{128 + SIGHUP, {}};
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
      char drain[64];
      while (read(wake_read_fd_, drain, sizeof drain) > 0) {
      }
    }
    ActOnSignals();
    if (ready > 0 && fds[0].revents != 0) queued += ReadInput();
    if (decoder_.Pending() && Clock::now() - last_input_ >= escape_delay) {
      decoder_.Timeout();
      queued += TakeKeys();
    }
    if (queued > 0) return;
  }
}

void TerminalConsole::Flush() {
  if (out_.empty()) return;
  WriteAll(out_.data(), out_.size());
  out_.clear();
}

void TerminalConsole::Render() {
  if (restored_ || suspended_) return;
  last_render_ = Clock::now();
  if (rows_ < ScreenBuffer::kRows || cols_ < ScreenBuffer::kCols) {
    if (!showing_request_) PaintEnlargeRequest();
    return;
  }
  showing_request_ = false;
  writer_.Update(screen_, out_);
  Flush();
}

void TerminalConsole::PaintEnlargeRequest() {
  writer_.Invalidate();
  writer_.SelectLook(CellLook{}, out_);
  out_ += clear_all_;
  const std::vector<std::string> lines =
      Wrap({"Please", "enlarge", "the", "window", "to", "at", "least", "80 x 25",
            "(now " + std::to_string(cols_) + " x " + std::to_string(rows_) + ")"},
           cols_ - 1);
  const int top = std::max(0, (rows_ - static_cast<int>(lines.size())) / 2);
  for (std::size_t i = 0; i < lines.size() && top + static_cast<int>(i) < rows_; ++i) {
    const int left = std::max(0, (cols_ - static_cast<int>(lines[i].size())) / 2);
    out_ += move_to_(top + static_cast<int>(i), left);
    // Short of the last column, so that no terminal wraps or scrolls.
    out_ += lines[i].substr(0, static_cast<std::size_t>(std::max(0, cols_ - left - 1)));
  }
  Flush();
  // Drawn over whatever was there: the screen is drawn afresh once the
  // window is large enough.
  writer_.Invalidate();
  showing_request_ = true;
}

void TerminalConsole::Beep() {
  if (restored_ || suspended_) return;
  out_ += bell_;
  Flush();
}

void TerminalConsole::LeaveAtBottom() {
  if (!g_program_mode || !move_to_) return;
  out_ += move_to_(rows_ - 1, 0);
  Flush();
  writer_.ForgetState();
}

void TerminalConsole::Suspend() {
  if (restored_ || suspended_) return;
  Render();
  LeaveAtBottom();
  LeaveProgramMode();
  suspended_ = true;
  // Leaving the full screen takes its contents away on most terminals (the
  // alternate screen): repeat the lines written above the cursor, such as
  // the shell escape's "Type EXIT" line, as plain text for the program that
  // takes over, on a cleared screen, so that no earlier text of the terminal
  // is taken for ours.
  std::string text = clear_all_;
  for (int row = 1; row < this->row(); ++row) {
    std::string line = Cp437ToUtf8(screen_.RowBytes(row));
    line.erase(line.find_last_not_of(' ') + 1);
    text += line + "\n";
  }
  WriteAll(text.data(), text.size());
}

void TerminalConsole::Resume() {
  if (restored_ || !suspended_) return;
  suspended_ = false;
  EnterProgramMode();
  UpdateSize();
  Render();
}

}  // namespace

std::unique_ptr<Console> MakeTerminalConsole() { return std::make_unique<TerminalConsole>(); }

void RestoreTerminalNow() {
  if (g_live != nullptr) g_live->Restore();
}

}  // namespace gavrol
