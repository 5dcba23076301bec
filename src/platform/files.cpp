#include "platform/files.h"

#include <fcntl.h>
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

// Makes the new copy of `name` beside it, as `name` followed by ".new", with
// the permissions `name` has (or a new file would get). A copy left by a run
// that was killed on the way is removed first, never written through.
int CreateCopy(const std::string& name, const std::string& copy) {
  if (::unlink(copy.c_str()) != 0 && errno != ENOENT) RaiseErrno(errno, copy);
  const int fd = OpenFile(copy, O_WRONLY | O_CREAT | O_EXCL);
  if (fd < 0) RaiseErrno(errno, copy);
  if (::fchmod(fd, ModeFor(name)) != 0) {
    const int err = errno;
    ::close(fd);
    ::unlink(copy.c_str());
    RaiseErrno(err, copy);
  }
  return fd;
}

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
    if (read_only_) Raise(kPermissionDenied, name_);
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
    if (fd_ >= 0) ::close(fd_);
    handler_ = other.handler_;
    fd_ = std::exchange(other.fd_, -1);
    name_ = std::move(other.name_);
    mode_ = other.mode_;
    buffer_ = std::move(other.buffer_);
    pos_ = std::exchange(other.pos_, 0);
    eof_ = std::exchange(other.eof_, false);
    copy_name_ = std::exchange(other.copy_name_, {});
    written_ = std::exchange(other.written_, {});
  }
  return *this;
}

TextFile::~TextFile() {
  DiscardCopy();
  if (fd_ >= 0) ::close(fd_);
}

void TextFile::DiscardCopy() {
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
    if (rewrite) RewriteAll(fd_, written_, copy_name_);
    if (::fsync(fd_) != 0) {
      const int err = errno;
      rewrite = true;
      RaiseErrno(err, copy_name_);
    }
  });
  if (!synced) {
    DiscardCopy();
    return false;
  }
  ::close(std::exchange(fd_, -1));
  const bool renamed = RunStep(*handler_, [&] {
    if (::rename(copy_name_.c_str(), name_.c_str()) != 0) RaiseErrno(errno, name_);
  });
  if (!renamed) {
    DiscardCopy();
    return false;
  }
  copy_name_.clear();
  written_.clear();
  SyncDirectory(DirectoryOf(name_));
  return true;
}

void TextFile::Write(std::string_view text) {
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

void TextFile::WriteWhole(std::string_view text) {
  struct stat st;
  if (!is_open() || mode_ == TextMode::kInput || !copy_name_.empty() || ::fstat(fd_, &st) != 0 ||
      !S_ISREG(st.st_mode)) {
    // Misuse is reported, a copy is placed whole anyway, and what is not a
    // plain file cannot be cut back.
    Write(text);
    return;
  }
  RunStep(*handler_, [&] {
    struct stat before;
    if (::fstat(fd_, &before) != 0) RaiseErrno(errno, name_);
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
    if (mode == TextMode::kOutput && ReplacedThroughCopy(name)) {
      // A file that refuses writing raises 70 here, as opening it would.
      if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
        RaiseErrno(errno, name);
      }
      file.copy_name_ = name + ".new";
      file.fd_ = CreateCopy(name, file.copy_name_);
      return;
    }
    file.copy_name_.clear();
    int fd = OpenFile(name, flags);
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

// The new copy of a file being replaced. Unless it was put in place, it is
// removed again, also when the program ends on the way.
class ReplacementCopy {
 public:
  ReplacementCopy() = default;
  ReplacementCopy(const ReplacementCopy&) = delete;
  ReplacementCopy& operator=(const ReplacementCopy&) = delete;
  ~ReplacementCopy() { Discard(); }

  // Creates the new copy beside `name`, as `name` followed by ".new". A copy
  // left by a run that was killed on the way is removed first (never written
  // through, should it be a link), so at most one can ever be left over.
  void Create(const std::string& name) {
    Discard();
    const std::string copy = name + ".new";
    if (::unlink(copy.c_str()) != 0 && errno != ENOENT) RaiseErrno(errno, copy);
    const int fd = OpenFile(copy, O_WRONLY | O_CREAT | O_EXCL);
    if (fd < 0) RaiseErrno(errno, copy);
    fd_ = fd;
    name_ = copy;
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

}  // namespace

bool FileSystem::ReplaceWhole(const std::string& name, std::string_view bytes) {
  ReplacementCopy copy;
  const bool created = RunStep(*handler_, [&] {
    CheckName(name);
    if (::faccessat(AT_FDCWD, name.c_str(), W_OK, AT_EACCESS) != 0 && errno != ENOENT) {
      RaiseErrno(errno, name);
    }
    copy.Create(name);
    if (::fchmod(copy.fd(), ModeFor(name)) != 0) RaiseErrno(errno, copy.name());
  });
  if (!created) return false;

  std::size_t done = 0;  // kept across retries
  const bool written = RunStep(*handler_, [&] {
    while (done < bytes.size()) {
      ssize_t n = ::pwrite(copy.fd(), bytes.data() + done, bytes.size() - done,
                           static_cast<off_t>(done));
      if (n < 0) {
        if (errno == EINTR) continue;
        RaiseErrno(errno, copy.name());
      }
      if (n == 0) Raise(kDiskFull, copy.name());
      done += static_cast<std::size_t>(n);
    }
    if (::fsync(copy.fd()) != 0) {
      const int err = errno;
      // Pages that failed to reach the disk may be dropped: a retry writes
      // the whole copy again.
      done = 0;
      RaiseErrno(err, copy.name());
    }
  });
  if (!written) return false;
  copy.CloseFile();

  const bool renamed = RunStep(*handler_, [&] {
    if (::rename(copy.name().c_str(), name.c_str()) != 0) RaiseErrno(errno, name);
  });
  if (!renamed) return false;
  copy.Placed();
  SyncDirectory(DirectoryOf(name));
  return true;
}

bool FileSystem::Exists(const std::string& name) const {
  struct stat st;
  return ::stat(name.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace gavrol
