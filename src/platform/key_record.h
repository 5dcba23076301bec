// The key record of `gavrol --record FILE`: every key the program acted on,
// written as a keystroke script as it happens, so that the session can be
// typed again with `gavrol --script FILE` in a copy of the system directory.
//
// Each key goes on a line of its own after a comment token with its time,
// <#2026-12-25T09:14:03.250Z>, which the script reader skips. An F1 that
// interrupted work between key reads is written together with the key read
// before it, as <Burst>key<F1></Burst>, so that in the replay it is waiting
// in the same place: right after that key.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>

#include "platform/console.h"

namespace gavrol {

class KeyRecord : public KeyObserver {
 public:
  using Clock = std::chrono::system_clock;

  // Creates `path` with mode 0600; an existing file is never replaced.
  // Throws std::runtime_error with the reason when it cannot be created.
  explicit KeyRecord(const std::string& path);
  ~KeyRecord() override;
  KeyRecord(const KeyRecord&) = delete;
  KeyRecord& operator=(const KeyRecord&) = delete;

  void KeyRead(Key key) override;
  void F1TypedAhead() override;

  // Empty while every key has reached the file; otherwise why not.
  const std::string& failure() const { return failure_; }

 private:
  void Append(const std::string& text);

  std::string path_;
  int fd_ = -1;
  // Where the last key's entry starts, its time token and its key, so that
  // an F1 typed ahead after it can turn the entry into a burst.
  off_t last_offset_ = -1;
  std::string last_time_;
  std::string last_key_;
  off_t end_ = 0;
  std::string failure_;
};

// The comment token for `time`: <#YYYY-MM-DDTHH:MM:SS.mmmZ> (UTC).
std::string KeyTimeToken(std::chrono::system_clock::time_point time);

}  // namespace gavrol
