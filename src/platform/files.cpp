#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <source_location>
#include <utility>

namespace gavrol {
namespace {

constexpr char kEndOfText = 26;  // Ctrl-Z

std::string DirectoryOf(const std::string& name) {
  std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return name.substr(0, slash);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The error number for `err` raised on the file `name`: a missing file is
// "file not found" only when its directory is there.
int ErrorCodeFor(int err, const std::string& name) {
  if (err == ENOENT && !IsDirectory(DirectoryOf(name))) return kPathNotFound;
  return ErrorCodeForErrno(err);
}

// `name` as the error screen shows it: a relative name is completed by the
// current directory, so that a box never names nothing.
std::string Absolute(const std::string& name) {
  if (!name.empty() && name.front() == '/') return name;
  char buffer[4096];
  if (::getcwd(buffer, sizeof buffer) == nullptr) return name;
  std::string cwd = buffer;
  if (name.empty() || name == ".") return cwd;
  if (name.rfind("./", 0) == 0) return cwd + (cwd == "/" ? "" : "/") + name.substr(2);
  return cwd + (cwd == "/" ? "" : "/") + name;
}

// A failure concerning the file `name`. A path that cannot be found concerns
// the directory the file was looked for in, not the file.
[[noreturn]] void Raise(int code, const std::string& name,
                        std::source_location where = std::source_location::current()) {
  throw RuntimeError(code, Absolute(code == kPathNotFound ? DirectoryOf(name) : name), where);
}

[[noreturn]] void RaiseErrno(int err, const std::string& name,
                             std::source_location where = std::source_location::current()) {
  Raise(ErrorCodeFor(err, name), name, where);
}

void CheckName(const std::string& name) {
  if (!IsValidFileName(name)) Raise(kBadFileName, name);
}

int OpenFile(const std::string& name, int flags) {
  for (;;) {
    // Without O_NONBLOCK, opening a FIFO waits for its other end, for ever
    // if none comes; reads and writes block again once it is open.
    int fd = ::open(name.c_str(), flags | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd >= 0) {
      const int status = ::fcntl(fd, F_GETFL);
      if (status >= 0) ::fcntl(fd, F_SETFL, status & ~O_NONBLOCK);
      return fd;
    }
    if (errno != EINTR) return fd;
  }
}

mode_t ModeFor(const std::string& name);
void SyncDirectory(const std::string& dir);
// Creates the new copy of `target` (locked by the caller) under a name of
// this process's own, stored in `copy`; -1 when the directory refuses new
// files. See ReplacementCopy.
int MakeCopy(const std::string& target, const struct stat* old, mode_t mode, std::string& copy);
void RemoveLeftovers(const std::string& target);

// True when an output file is replaced through a new copy: it is missing, or
// a plain file with one name. Anything else (a device, a FIFO, a symbolic
// link, a file with further hard links) is written in place, so that what
// the name stands for stays as it is.
bool ReplacedThroughCopy(const std::string& name) {
  struct stat st;
  if (::lstat(name.c_str(), &st) != 0) return errno == ENOENT;
  return S_ISREG(st.st_mode) && st.st_nlink == 1;
}

// Writes all of `bytes` at offset 0 of `fd`; raises on failure.
void RewriteAll(int fd, std::string_view bytes, const std::string& name) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, name);
    }
    if (n == 0) Raise(kDiskFull, name);
    done += static_cast<std::size_t>(n);
  }
  if (::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0) RaiseErrno(errno, name);
}

bool RefusesWriting(int err) { return err == EACCES || err == EPERM || err == EROFS; }

// The lock on an open file for as long as the guard lives.
class FileLockGuard {
 public:
  FileLockGuard(int fd, const std::string& name) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) RaiseErrno(errno, name);
    }
  }
  ~FileLockGuard() { ::flock(fd_, LOCK_UN); }
  FileLockGuard(const FileLockGuard&) = delete;
  FileLockGuard& operator=(const FileLockGuard&) = delete;

 private:
  int fd_;
};

// Closes `fd` and reports a failure through the handler. The descriptor is
// gone whatever close() says, so a retry has nothing left to do.
void CloseReporting(ErrorHandler& handler, int fd, const std::string& name) {
  if (::close(fd) == 0 || errno == EINTR) return;
  int err = errno;
  RunStep(handler, [&] {
    if (int first = std::exchange(err, 0); first != 0) RaiseErrno(first, name);
  });
}

}  // namespace

int ErrorCodeForErrno(int err) {
  switch (err) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ELOOP:
      return kPathNotFound;
    case EISDIR:
    case ENAMETOOLONG:
    case EINVAL:
    case EILSEQ:
      return kBadFileName;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
      return kDiskFull;
    case EACCES:
    case EPERM:
    case EROFS:
    case ETXTBSY:
      return kPermissionDenied;
    case EIO:
    case ENXIO:
    case ENODEV:
    case ENOMEDIUM:
      return kDiskNotReady;
    case EMFILE:
    case ENFILE:
      return kTooManyFiles;
    default:
      return kPathFileAccessError;
  }
}

bool IsValidFileName(const std::string& name) {
  for (char c : name) {
    auto code = static_cast<unsigned char>(c);
    if (code < 32 || code == 127) return false;
  }
  std::size_t slash = name.rfind('/');
  std::string_view last = name;
  if (slash != std::string::npos) last.remove_prefix(slash + 1);
  if (last.empty()) return false;
  if (last.find_first_of("*?\"<>|") != std::string_view::npos) return false;
  return !IsDirectory(name);
}

void TextSink::WriteLine(std::string_view text) {
  // One write for the line and its end, so a retried line is written whole.
  std::string line;
  line.reserve(text.size() + 2);
  line.append(text);
  line.append("\r\n");
  Write(line);
}

// ---- RecordFile

RecordFile::RecordFile(RecordFile&& other) noexcept
    : handler_(other.handler_),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      length_(other.length_),
      created_(other.created_),
      read_only_(other.read_only_) {}

RecordFile& RecordFile::operator=(RecordFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    handler_ = other.handler_;
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    length_ = other.length_;
    created_ = other.created_;
    read_only_ = other.read_only_;
  }
  return *this;
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

std::string RecordFile::Read(int number) {
  const std::size_t length = length_ > 0 ? static_cast<std::size_t>(length_) : 0;
  std::string record(length, '\0');
  bool read = RunStep(*handler_, [&] {
    if (!is_open()) throw RuntimeError(kBadFileNumber);
    if (number < 1) throw RuntimeError(kBadRecordNumber);
    const off_t start = static_cast<off_t>(number - 1) * length_;
    std::size_t done = 0;
    while (done < length) {
      ssize_t n = ::pread(fd_, record.data() + done, length - done,
                          start + static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, name_);
      }
      if (n == 0) break;  // the end of the file: the rest stays zero
      done += static_cast<std::size_t>(n);
    }
  });
  if (!read) record.assign(length, '\0');
  return record;
}

void RecordFile::Write(int number, std::string_view bytes) {
  const std::size_t length = length_ > 0 ? static_cast<std::size_t>(length_) : 0;
  std::string record(bytes.substr(0, length));
  record.resize(length, '\0');
  std::size_t done = 0;  // kept across retries
  RunStep(*handler_, [&] {
    if (!is_open()) throw RuntimeError(kBadFileNumber);
    if (number < 1) throw RuntimeError(kBadRecordNumber);
    if (read_only_) {
      // Opened when the file refused writing: each attempt opens it again,
      // so that Continue succeeds once the file has been made writable.
      const int fd = OpenFile(name_, O_RDWR);
      if (fd < 0) RaiseErrno(errno, name_);
      ::close(std::exchange(fd_, fd));
      read_only_ = false;
    }
    const off_t start = static_cast<off_t>(number - 1) * length_;
    while (done < length) {
      ssize_t n = ::pwrite(fd_, record.data() + done, length - done,
                           start + static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, name_);
      }
      if (n == 0) Raise(kDiskFull, name_);
      done += static_cast<std::size_t>(n);
    }
  });
}

void RecordFile::Close() {
  if (fd_ < 0) return;
  CloseReporting(*handler_, std::exchange(fd_, -1), name_);
}

// ---- TextFile

TextFile::TextFile(TextFile&& other) noexcept
    : handler_(other.handler_),
      fd_(std::exchange(other.fd_, -1)),
      name_(std::move(other.name_)),
      mode_(other.mode_),
      buffer_(std::move(other.buffer_)),
      pos_(std::exchange(other.pos_, 0)),
      eof_(std::exchange(other.eof_, false)),
      copy_name_(std::exchange(other.copy_name_, {})),
      deferred_(std::exchange(other.deferred_, false)),
      written_(std::exchange(other.written_, {})) {}

TextFile& TextFile::operator=(TextFile&& other) noexcept {
  if (this != &other) {
    // Assigning over an open file closes it: an output copy is put in place
    // when that goes through without a fault, and removed otherwise.
    if (!copy_name_.empty()) {
      if (::fsync(fd_) != 0 || ::close(std::exchange(fd_, -1)) != 0 ||
          ::rename(copy_name_.c_str(), name_.c_str()) != 0) {
        DiscardCopy();
      }
      copy_name_.clear();
    }
    if (deferred_) PlaceDeferred();
    if (fd_ >= 0) ::close(fd_);
    handler_ = other.handler_;
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    mode_ = other.mode_;
    buffer_ = std::move(other.buffer_);
    pos_ = std::exchange(other.pos_, 0);
    eof_ = std::exchange(other.eof_, false);
    copy_name_ = std::exchange(other.copy_name_, {});
    deferred_ = std::exchange(other.deferred_, false);
    written_ = std::exchange(other.written_, {});
  }
  return *this;
}

TextFile::~TextFile() {
  DiscardCopy();
  if (fd_ >= 0) ::close(fd_);
}

void TextFile::DiscardCopy() {
  if (deferred_) {
    // Nothing was written to the file yet: it stays as it was.
    deferred_ = false;
    written_.clear();
    return;
  }
  if (copy_name_.empty()) return;
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  ::unlink(copy_name_.c_str());
  copy_name_.clear();
  written_.clear();
}

bool TextFile::PlaceCopy() {
  // After a failed sync the pages that did not reach the disk may be gone:
  // the retry writes the whole copy again from what was written.
  bool rewrite = false;
  const bool synced = RunStep(*handler_, [&] {
    // A failure names the file being written: its copy's name is this
    // program's own, and means nothing to the user.
    if (rewrite) RewriteAll(fd_, written_, name_);
    if (::fsync(fd_) != 0) {
      const int err = errno;
      rewrite = true;
      RaiseErrno(err, name_);
    }
  });
  if (!synced) {
    DiscardCopy();
    return false;
  }
  // The copy stays open (and so keeps its own lock, see MakeCopy) until it
  // is in place: a program tidying leftovers never takes it for one.
  const bool renamed = RunStep(*handler_, [&] {
    // Under the file's lock, so that a rewrite of it by another program
    // (which re-reads it first) never overlaps this replacement.
    LockedFile locked;
    locked.Take(name_);
    if (::rename(copy_name_.c_str(), name_.c_str()) == 0) return;
    // A file that is a mount point of its own is written in place.
    if ((errno != EBUSY && errno != EXDEV) || !locked.exists() || !locked.writable()) {
      RaiseErrno(errno, name_);
    }
    WriteInPlace(locked.fd(), locked.ReadAll(), written_, name_);
    ::unlink(copy_name_.c_str());
  });
  if (!renamed) {
    DiscardCopy();
    return false;
  }
  ::close(std::exchange(fd_, -1));
  copy_name_.clear();
  written_.clear();
  SyncDirectory(DirectoryOf(name_));
  return true;
}

bool TextFile::PlaceDeferred() {
  const bool placed = RunStep(*handler_, [&] {
    LockedFile locked;
    locked.Take(name_);
    if (!locked.exists() || !locked.writable()) Raise(kPermissionDenied, name_);
    WriteInPlace(locked.fd(), locked.ReadAll(), written_, name_);
  });
  deferred_ = false;
  written_.clear();
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  return placed;
}

void TextFile::Write(std::string_view text) {
  if (deferred_ && is_open()) {
    written_.append(text);
    return;
  }
  std::size_t done = 0;  // kept across retries
  RunStep(*handler_, [&] {
    if (!is_open()) throw RuntimeError(kBadFileNumber);
    if (mode_ == TextMode::kInput) throw RuntimeError(kBadFileMode);
    while (done < text.size()) {
      ssize_t n = ::write(fd_, text.data() + done, text.size() - done);
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, name_);
      }
      if (n == 0) Raise(kDiskFull, name_);
      if (!copy_name_.empty()) written_.append(text.data() + done, static_cast<std::size_t>(n));
      done += static_cast<std::size_t>(n);
    }
  });
}

void TextFile::WriteWhole(std::string_view text, const TornTail& torn) {
  struct stat st;
  if (!is_open() || mode_ == TextMode::kInput || !copy_name_.empty() || deferred_ ||
      ::fstat(fd_, &st) != 0 || !S_ISREG(st.st_mode)) {
    // Misuse is reported, a copy is placed whole anyway, and what is not a
    // plain file cannot be cut back.
    Write(text);
    return;
  }
  RunStep(*handler_, [&] {
    // Under the file's lock every program appends whole records one after
    // another, so the file's end is the end of this program's write and a
    // cut-back takes back nothing but its own bytes. The lock goes before
    // the error screen shows a failure.
    FileLockGuard lock(fd_, name_);
    struct stat before;
    if (::fstat(fd_, &before) != 0) RaiseErrno(errno, name_);
    if (torn && before.st_size > 0) {
      // A record an earlier append left cut (it was killed part-way) is
      // taken away, and only it, before the next record follows it.
      constexpr off_t kLook = 64 * 1024;
      const off_t from = before.st_size > kLook ? before.st_size - kLook : 0;
      std::string end(static_cast<std::size_t>(before.st_size - from), '\0');
      ssize_t got;
      do {
        got = ::pread(fd_, end.data(), end.size(), from);
      } while (got < 0 && errno == EINTR);
      if (got == static_cast<ssize_t>(end.size())) {
        const std::size_t cut = torn(end, from == 0);
        if (cut > 0) {
          if (::ftruncate(fd_, before.st_size - static_cast<off_t>(cut)) != 0) RaiseErrno(errno, name_);
          before.st_size -= static_cast<off_t>(cut);
        }
      }
    }
    ssize_t n;
    do {
      n = ::write(fd_, text.data(), text.size());
    } while (n < 0 && errno == EINTR);
    if (n >= 0 && static_cast<std::size_t>(n) == text.size()) return;
    const int err = n < 0 ? errno : ENOSPC;
    if (n > 0 && ::ftruncate(fd_, before.st_size) != 0) RaiseErrno(errno, name_);
    RaiseErrno(err, name_);
  });
}

bool TextFile::Fill() {
  if (eof_) return false;
  char chunk[4096];
  ssize_t n;
  do {
    n = ::read(fd_, chunk, sizeof chunk);
  } while (n < 0 && errno == EINTR);
  if (n < 0) RaiseErrno(errno, name_);
  std::string_view got(chunk, static_cast<std::size_t>(n));
  if (std::size_t stop = got.find(kEndOfText); stop != std::string_view::npos) {
    got = got.substr(0, stop);
    eof_ = true;
  } else if (n == 0) {
    eof_ = true;
  }
  buffer_.erase(0, pos_);
  pos_ = 0;
  buffer_.append(got);
  return !got.empty();
}

bool TextFile::AtEnd() {
  bool at_end = true;
  RunStep(*handler_, [&] {
    if (!is_open()) throw RuntimeError(kBadFileNumber);
    if (mode_ != TextMode::kInput) return;
    while (pos_ == buffer_.size()) {
      if (!Fill()) return;
    }
    at_end = false;
  });
  return at_end;
}

std::string TextFile::ReadLine() {
  std::string line;
  RunStep(*handler_, [&] {
    if (!is_open()) throw RuntimeError(kBadFileNumber);
    if (mode_ != TextMode::kInput) throw RuntimeError(kBadFileMode);
    std::size_t scanned = 0;  // bytes after pos_ known to hold no LF
    for (;;) {
      std::size_t lf = buffer_.find('\n', pos_ + scanned);
      bool last_line = false;
      if (lf == std::string::npos) {
        scanned = buffer_.size() - pos_;
        if (Fill()) continue;
        if (pos_ == buffer_.size()) throw RuntimeError(kInputPastEnd);
        lf = buffer_.size();
        last_line = true;
      }
      line.assign(buffer_, pos_, lf - pos_);
      pos_ = last_line ? lf : lf + 1;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      return;
    }
  });
  return line;
}

void TextFile::Close() {
  if (fd_ < 0) return;
  buffer_.clear();
  pos_ = 0;
  eof_ = false;
  if (!copy_name_.empty()) {
    PlaceCopy();
    return;
  }
  if (deferred_) {
    PlaceDeferred();
    return;
  }
  CloseReporting(*handler_, std::exchange(fd_, -1), name_);
}

// ---- FileSystem

RecordFile FileSystem::OpenRecords(const std::string& name, int length) {
  RecordFile file;
  file.handler_ = handler_;
  file.name_ = name;
  file.length_ = length;
  RunStep(*handler_, [&] {
    CheckName(name);
    if (length < 1) throw RuntimeError(kIllegalFunctionCall);
    bool created = true;
    bool read_only = false;
    int fd = OpenFile(name, O_RDWR | O_CREAT | O_EXCL);
    if (fd < 0 && errno == EEXIST) {
      created = false;
      fd = OpenFile(name, O_RDWR);
      if (fd < 0 && RefusesWriting(errno)) {
        // A write-protected file can still be read; writing it raises 70.
        int err = errno;
        fd = OpenFile(name, O_RDONLY);
        if (fd < 0) RaiseErrno(err, name);
        read_only = true;
      }
    }
    if (fd < 0) RaiseErrno(errno, name);
    file.fd_ = fd;
    file.created_ = created;
    file.read_only_ = read_only;
  });
  return file;
}

TextFile FileSystem::OpenText(const std::string& name, TextMode mode) {
  TextFile file;
  file.handler_ = handler_;
  file.name_ = name;
  file.mode_ = mode;
  int flags = O_RDONLY;
  if (mode == TextMode::kOutput) flags = O_WRONLY | O_CREAT | O_TRUNC;
  if (mode == TextMode::kAppend) flags = O_WRONLY | O_CREAT | O_APPEND;
  RunStep(*handler_, [&] {
    CheckName(name);
    file.copy_name_.clear();
    file.deferred_ = false;
    if (mode == TextMode::kOutput && ReplacedThroughCopy(name)) {
      // The copy is made under the file's lock (see MakeCopy); the lines go
      // to it without the lock.
      LockedFile locked;
      locked.Take(name);
      // A file that refuses writing raises 70 here, as opening it would.
      if (locked.exists() && !locked.writable()) Raise(kPermissionDenied, name);
      const int fd = MakeCopy(name, locked.exists() ? &locked.stat() : nullptr, ModeFor(name),
                              file.copy_name_);
      if (fd >= 0) {
        file.fd_ = fd;
        return;
      }
      // The directory refuses new files: the lines are kept and written
      // over the file in place on Close.
      if (!locked.exists()) Raise(kPermissionDenied, DirectoryOf(name));
      // A descriptor of its own: the lock goes with `locked`.
      file.fd_ = OpenFile(name, O_RDWR);
      if (file.fd_ < 0) RaiseErrno(errno, name);
      file.deferred_ = true;
      file.written_.clear();
      return;
    }
    int fd = -1;
    struct stat st;
    if (mode == TextMode::kAppend && (::stat(name.c_str(), &st) != 0 || S_ISREG(st.st_mode))) {
      // A plain file is opened for reading too, so that an append can look
      // at the end it follows (see WriteWhole).
      fd = OpenFile(name, O_RDWR | O_CREAT | O_APPEND);
    }
    if (fd < 0) fd = OpenFile(name, flags);
    if (fd < 0) RaiseErrno(errno, name);
    file.fd_ = fd;
  });
  return file;
}

void FileSystem::Delete(const std::string& name) {
  RunStep(*handler_, [&] {
    CheckName(name);
    if (::unlink(name.c_str()) != 0) RaiseErrno(errno, name);
  });
}

namespace {

// The permissions of the file being replaced, or those a newly created file
// gets.
mode_t ModeFor(const std::string& name) {
  struct stat st;
  if (::stat(name.c_str(), &st) == 0) return st.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Makes a rename durable. Some file systems refuse to sync a directory; the
// rename has happened either way, so nothing is reported.
void SyncDirectory(const std::string& dir) {
  const int fd = OpenFile(dir, O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

std::string BaseName(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

void Lock(int fd, const std::string& name) {
  while (::flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) RaiseErrno(errno, name);
  }
}

// True when `path` is the name of a copy of `base` that a replacement makes
// beside it: "base.new" (as an earlier release named it) or
// "base.<digits>.new".
bool IsCopyName(std::string_view entry, std::string_view base) {
  if (entry.size() < base.size() + 4 || !entry.starts_with(base) || !entry.ends_with(".new")) {
    return false;
  }
  const std::string_view middle = entry.substr(base.size(), entry.size() - base.size() - 4);
  if (middle.empty()) return true;  // "base.new"
  return middle.size() > 1 && middle[0] == '.' &&
         middle.find_first_not_of("0123456789-", 1) == std::string_view::npos;
}

}  // namespace

std::string FollowLinks(const std::string& name) {
  std::string path = name;
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char target[4096];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n <= 0 || static_cast<std::size_t>(n) == sizeof target) return path;
    std::string next(target, static_cast<std::size_t>(n));
    path = next.front() == '/' ? next : DirectoryOf(path) + "/" + next;
  }
  return path;  // a loop of links: opening it reports ELOOP
}

// ---- LockedFile

LockedFile::~LockedFile() { Release(); }

void LockedFile::Release() {
  // Closing the descriptor releases the lock.
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  exists_ = false;
  writable_ = false;
}

void LockedFile::Take(const std::string& name) {
  Release();
  name_ = name;
  for (;;) {
    bool writable = true;
    int fd = OpenFile(name, O_RDWR);
    if (fd < 0 && (RefusesWriting(errno) || errno == EISDIR)) {
      const int err = errno;
      writable = false;
      fd = OpenFile(name, O_RDONLY);
      if (fd < 0) RaiseErrno(err, name);
    }
    if (fd < 0 && errno == ENOENT) {
      // No file yet: its directory is locked instead, which every instance
      // that would create the file locks too.
      const std::string dir = DirectoryOf(name);
      fd = OpenFile(dir, O_RDONLY | O_DIRECTORY);
      // A directory this user may pass through but not read cannot be
      // locked: the file is created without the lock there.
      if (fd < 0 && errno == EACCES) return;
      if (fd < 0) RaiseErrno(ENOENT, name);
      fd_ = fd;
      Lock(fd_, name);
      struct stat st;
      if (::lstat(name.c_str(), &st) == 0) {
        Release();  // created meanwhile: lock the file itself
        continue;
      }
      return;
    }
    if (fd < 0) RaiseErrno(errno, name);
    fd_ = fd;
    struct stat held;
    if (::fstat(fd_, &held) != 0) RaiseErrno(errno, name);
    if (!S_ISREG(held.st_mode)) {
      // A device or a FIFO is never replaced; it takes no lock.
      exists_ = true;
      writable_ = writable;
      regular_ = false;
      return;
    }
    Lock(fd_, name);
    // The file may have been replaced while this waited for its lock: the
    // lock then belongs to a file nobody will read again.
    struct stat now;
    if (::stat(name.c_str(), &now) == 0 && now.st_dev == held.st_dev && now.st_ino == held.st_ino) {
      exists_ = true;
      writable_ = writable;
      regular_ = true;
      st_ = held;
      return;
    }
    Release();
  }
}

std::string LockedFile::ReadAll() const {
  std::string bytes;
  // A device or a FIFO has nothing to re-read (and no position to read at).
  if (!exists_ || !regular_) return bytes;
  char chunk[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd_, chunk, sizeof chunk, at);
    if (n < 0) {
      if (errno == EINTR) continue;
      RaiseErrno(errno, name_);
    }
    if (n == 0) return bytes;
    bytes.append(chunk, static_cast<std::size_t>(n));
    at += n;
  }
}

namespace {

// The new copy of a file being replaced, beside it under a name of this
// process's own ("NAME.<pid>.new"), so that two programs replacing one file
// never write into one copy. Unless it was put in place, it is removed
// again, also when the program ends on the way.
class ReplacementCopy {
 public:
  ReplacementCopy() = default;
  ReplacementCopy(const ReplacementCopy&) = delete;
  ReplacementCopy& operator=(const ReplacementCopy&) = delete;
  ~ReplacementCopy() { Discard(); }

  // Creates the copy of `target` (locked by the caller) with the mode
  // `mode`. It is created readable by its owner alone and only widened to
  // `mode` once it has the old file's group, so that it is never readable by
  // anyone who could not read the old file. Returns false, creating nothing,
  // when the directory refuses new files.
  bool Create(const std::string& target, const struct stat* old, mode_t mode) {
    Discard();
    fd_ = MakeCopy(target, old, mode, name_);
    return fd_ >= 0;
  }
  // Closes the copy; it stays on disk until it is renamed or discarded.
  void CloseFile() {
    if (fd_ >= 0) ::close(std::exchange(fd_, -1));
  }
  // The copy now has the name of the file it replaced: nothing to remove.
  void Placed() { name_.clear(); }
  void Discard() {
    CloseFile();
    if (!name_.empty()) ::unlink(name_.c_str());
    name_.clear();
  }
  int fd() const { return fd_; }
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

int OpenFileMode(const std::string& name, int flags, mode_t mode) {
  for (;;) {
    const int fd = ::open(name.c_str(), flags | O_CLOEXEC, mode);
    if (fd >= 0 || errno != EINTR) return fd;
  }
}
// Copies left by killed runs. A copy is made under the file's lock and then
// holds a lock of its own for as long as its program writes it, so a copy
// whose lock is free, seen under the file's lock, is a leftover. Never
// written through (one could be a link planted in its place), only removed.
// Another user's copy that this one may not read is left to its user.
void RemoveLeftovers(const std::string& target) {
  const std::string dir = DirectoryOf(target);
  const std::string base = BaseName(target);
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    if (!IsCopyName(entry->d_name, base)) continue;
    const int fd =
        ::openat(::dirfd(listing), entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      if (errno == ELOOP) ::unlinkat(::dirfd(listing), entry->d_name, 0);
      continue;
    }
    struct stat st;
    const bool stale = ::fstat(fd, &st) == 0 &&
                       (!S_ISREG(st.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) == 0);
    if (stale) ::unlinkat(::dirfd(listing), entry->d_name, 0);
    ::close(fd);
  }
  ::closedir(listing);
}

int MakeCopy(const std::string& target, const struct stat* old, mode_t mode, std::string& copy) {
  RemoveLeftovers(target);
  int fd = -1;
  for (int attempt = 0;; ++attempt) {
    copy = target + "." + std::to_string(::getpid()) +
           (attempt == 0 ? "" : "-" + std::to_string(attempt)) + ".new";
    fd = OpenFileMode(copy, O_WRONLY | O_CREAT | O_EXCL, mode & 0600);
    if (fd >= 0) {
      (void)::flock(fd, LOCK_EX | LOCK_NB);  // new: nobody else has it open
      break;
    }
    const int err = errno;
    copy.clear();
    if (err == EACCES || err == EPERM) return -1;
    // A name taken by a copy that another host's program of this number is
    // writing into a shared directory: the next one.
    if (err == EEXIST && attempt < 8) continue;
    RaiseErrno(err, target);  // the file the user knows, not its copy
  }
  // The file keeps its group where this user may give it (a member of the
  // group, or root), and its owner where this user is root; otherwise the
  // copy is this user's and the mode gives the group what it had.
  if (old != nullptr) {
    const uid_t owner = ::geteuid() == 0 ? old->st_uid : static_cast<uid_t>(-1);
    if (::fchown(fd, owner, old->st_gid) != 0 && owner != static_cast<uid_t>(-1)) {
      // Best effort: the mode below still gives the group what it had.
      if (::fchown(fd, static_cast<uid_t>(-1), old->st_gid) != 0) {
      }
    }
  }
  if (::fchmod(fd, mode) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(copy.c_str());
    RaiseErrno(err, target);
  }
  return fd;
}

// Writes all of `bytes` from offset `at`; false with errno set when a write
// fails or stops short.
bool WriteAllAt(int fd, std::string_view bytes, off_t at) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done,
                               at + static_cast<off_t>(done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) {
      errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

void WriteInPlace(int fd, const std::string& old_bytes, std::string_view bytes,
                  const std::string& name) {
  // The space is taken first, so that a full disk stops the write before a
  // byte of the old file has changed.
  if (bytes.size() > old_bytes.size()) {
    const int err = ::posix_fallocate(fd, 0, static_cast<off_t>(bytes.size()));
    if (err != 0 && err != EOPNOTSUPP && err != EINVAL) RaiseErrno(err, name);
  }
  if (!WriteAllAt(fd, bytes, 0) || ::ftruncate(fd, static_cast<off_t>(bytes.size())) != 0 ||
      ::fsync(fd) != 0) {
    const int err = errno;
    // The old bytes, kept until the new ones were synced, go back.
    // Best effort: the error below is reported whatever this gives.
    if (WriteAllAt(fd, old_bytes, 0) &&
        ::ftruncate(fd, static_cast<off_t>(old_bytes.size())) != 0) {
    }
    (void)::fsync(fd);
    RaiseErrno(err, name);
  }
}

bool FileSystem::ReplaceWhole(const std::string& name, std::string_view bytes) {
  return Rewrite(name, [&](const std::string&) { return std::string(bytes); });
}

bool FileSystem::Rewrite(const std::string& name, const Change& change) {
  return RunStep(*handler_, [&] {
    CheckName(name);
    // A link stands for a file that is shared: that file is replaced, in its
    // own directory, and the link stays.
    const std::string target = FollowLinks(name);
    LockedFile locked;
    locked.Take(target);
    // A file that refuses writing raises 70, as writing it in place would.
    if (locked.exists() && !locked.writable()) Raise(kPermissionDenied, target);
    const std::string current = locked.ReadAll();
    const std::string bytes = change(current);
    if (locked.exists() && !locked.regular()) {
      // A device or a FIFO: written as it is.
      std::size_t done = 0;
      while (done < bytes.size()) {
        const ssize_t n = ::write(locked.fd(), bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) RaiseErrno(errno, target);
        if (n == 0) Raise(kDiskFull, target);
        done += static_cast<std::size_t>(n);
      }
      return;
    }
    const struct stat* old = locked.exists() ? &locked.stat() : nullptr;
    // A file with further names is written in place, so that every name
    // keeps showing the one file.
    const bool in_place = old != nullptr && old->st_nlink > 1;
    ReplacementCopy copy;
    if (in_place) RemoveLeftovers(target);  // (Create removes them otherwise)
    if (!in_place && copy.Create(target, old, ModeFor(target))) {
      if (!WriteAllAt(copy.fd(), bytes, 0) || ::fsync(copy.fd()) != 0) RaiseErrno(errno, target);
      copy.CloseFile();
      if (::rename(copy.name().c_str(), target.c_str()) == 0) {
        copy.Placed();
        SyncDirectory(DirectoryOf(target));
        return;
      }
      // A file that is a mount point of its own (a bind-mounted file) cannot
      // be renamed over: it is written in place.
      if (errno != EBUSY && errno != EXDEV && errno != EPERM) RaiseErrno(errno, target);
      copy.Discard();
    }
    if (!locked.exists()) Raise(kPermissionDenied, DirectoryOf(target));  // nowhere to create it
    WriteInPlace(locked.fd(), current, bytes, target);
  });
}

bool FileSystem::EditRecords(const std::string& name, int length, const RecordEdit& edit) {
  return RunStep(*handler_, [&] {
    CheckName(name);
    if (length < 1) throw RuntimeError(kIllegalFunctionCall);
    const std::string target = FollowLinks(name);
    LockedFile locked;
    locked.Take(target);
    if (!locked.exists()) {
      // Created under the directory's lock, as opening the records would.
      const int fd = OpenFile(target, O_RDWR | O_CREAT);
      if (fd < 0) RaiseErrno(errno, target);
      ::close(fd);
      locked.Take(target);
    }
    if (!locked.writable()) Raise(kPermissionDenied, target);
    for (const RecordWrite& write : edit(locked.ReadAll())) {
      if (write.number < 1) throw RuntimeError(kBadRecordNumber);
      std::string record = write.bytes.substr(0, static_cast<std::size_t>(length));
      record.resize(static_cast<std::size_t>(length), '\0');
      if (!WriteAllAt(locked.fd(), record, static_cast<off_t>(write.number - 1) * length)) {
        RaiseErrno(errno, target);
      }
    }
  });
}

bool FileSystem::Exists(const std::string& name) const {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace gavrol
