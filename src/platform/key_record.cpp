#include "platform/key_record.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <stdexcept>

#include "platform/key_script.h"

namespace gavrol {

std::string KeyTimeToken(std::chrono::system_clock::time_point time) {
  using namespace std::chrono;
  const auto ms = duration_cast<milliseconds>(time.time_since_epoch()).count();
  std::time_t seconds = static_cast<std::time_t>(ms / 1000);
  long millis = static_cast<long>(ms % 1000);
  if (millis < 0) {
    millis += 1000;
    --seconds;
  }
  std::tm utc{};
  ::gmtime_r(&seconds, &utc);
  char text[64];
  std::snprintf(text, sizeof text, "<#%04d-%02d-%02dT%02d:%02d:%02d.%03ldZ>", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return text;
}

KeyRecord::KeyRecord(const std::string& path) : path_(path) {
  // O_EXCL: a record never replaces a file, be it an earlier record or
  // anything else the name happens to stand for.
  fd_ = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd_ < 0) {
    const int err = errno;
    if (err == EEXIST) throw std::runtime_error(path + " already exists; a key record never replaces a file");
    throw std::runtime_error("cannot create the key record " + path + ": " + std::strerror(err));
  }
  // The umask may have taken bits away; the record is the user's alone.
  ::fchmod(fd_, 0600);
  Append(KeyTimeToken(Clock::now()).replace(0, 2, "<#gavrol 2.01 key record, started ") + "\n");
}

KeyRecord::~KeyRecord() {
  if (fd_ >= 0) ::close(fd_);
}

void KeyRecord::Append(const std::string& text) {
  if (fd_ < 0 || !failure_.empty()) return;
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = ::pwrite(fd_, text.data() + done, text.size() - done, end_);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      failure_ = std::string("writing it failed: ") + std::strerror(n < 0 ? errno : ENOSPC);
      return;
    }
    done += static_cast<std::size_t>(n);
    end_ += n;
  }
}

void KeyRecord::KeyRead(Key key) {
  last_offset_ = end_;
  last_time_ = KeyTimeToken(Clock::now());
  last_key_ = KeyScriptText(key);
  Append(last_time_ + last_key_ + "\n");
}

void KeyRecord::F1TypedAhead() {
  const std::string f1 = KeyTimeToken(Clock::now()) + "<F1>";
  if (last_offset_ < 0 || !failure_.empty()) {
    Append(f1 + "\n");
    return;
  }
  // The last entry is rewritten as a burst of its key and this F1.
  end_ = last_offset_;
  if (::ftruncate(fd_, end_) != 0) {
    failure_ = std::string("rewriting it failed: ") + std::strerror(errno);
    return;
  }
  Append(last_time_ + "<Burst>" + last_key_ + f1 + "</Burst>\n");
  last_offset_ = -1;
}

}  // namespace gavrol
