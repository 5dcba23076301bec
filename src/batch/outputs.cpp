#include "batch/outputs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>
#include <utility>

#include "form90/form90_record.h"

namespace gavrol::batch {
namespace {

constexpr std::size_t kBufferSize = 1 << 20;

std::string Reason(const std::filesystem::path& path, const char* what) {
  return std::string("cannot ") + what + " " + path.string() + ": " + std::strerror(errno);
}

void WriteAll(std::FILE* file, std::string_view bytes, const std::filesystem::path& path) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    throw OutputError(Reason(path, "write"));
  }
}

// The mode a new copy is made with: that of the file it replaces (exactly,
// whatever the umask), or for a new file the usual 0666 less the umask.
struct CopyMode {
  mode_t mode = 0666;
  bool exact = false;
};

// Creates a new copy for `name` in the directory `dir_fd`, under a name
// unique to this process and this copy ("NAME.PID-N.new"), never through a
// link; its name is returned in `copy`. A name taken (by a copy a killed run
// left) is passed over.
int CreateCopy(int dir_fd, const std::string& name, const CopyMode& mode, std::string& copy) {
  static std::atomic<unsigned long> counter{0};
  for (int attempt = 0; attempt < 100; ++attempt) {
    copy = name + "." + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".new";
    const int fd = ::openat(dir_fd, copy.c_str(),
                            O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.mode);
    if (fd >= 0) {
      if (mode.exact && ::fchmod(fd, mode.mode) != 0) {
        const int saved = errno;
        ::close(fd);
        ::unlinkat(dir_fd, copy.c_str(), 0);
        errno = saved;
        return -1;
      }
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  return -1;
}

int OpenDirectory(const std::filesystem::path& dir) {
  return ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

}  // namespace

TableOutput::TableOutput(const std::filesystem::path& path, std::ostream& stream) : path_(path) {
  if (path.empty()) {
    stream_ = &stream;
    return;
  }
  struct stat st {};
  CopyMode mode;
  std::filesystem::path target = path;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) {
      throw OutputError("cannot write the table to " + path.string() + ": it is a directory");
    }
    if (!S_ISREG(st.st_mode)) {
      // A device or a FIFO (/dev/null, /dev/stdout, a pipe to another
      // program) is written in place: a new copy renamed over it would
      // replace the device itself.
      const int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
      file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
      if (fd >= 0 && file_ == nullptr) ::close(fd);
      if (file_ == nullptr) throw OutputError(Reason(path, "open"));
      Buffer();
      return;
    }
    // Through a link, the file it points to is the one replaced, in its
    // own directory; the link stays.
    std::error_code ec;
    target = std::filesystem::canonical(path, ec);
    if (ec) throw OutputError("cannot write the table to " + path.string() + ": " + ec.message());
    mode = {static_cast<mode_t>(st.st_mode & 0777), true};
    // A file its owner made read-only is not replaced behind their back,
    // as writing it in place would not have been allowed either.
    if (::access(target.c_str(), W_OK) != 0) throw OutputError(Reason(path, "write the table to"));
  } else if (errno == ENOENT) {
    if (::lstat(path.c_str(), &st) == 0) {
      throw OutputError("cannot write the table to " + path.string() +
                        ": it is a symbolic link to a file that does not exist");
    }
  } else {
    throw OutputError(Reason(path, "write the table to"));
  }
  dir_fd_ = OpenDirectory(target.parent_path());
  if (dir_fd_ < 0) throw OutputError(Reason(path, "write the table to"));
  target_name_ = target.filename().string();
  const int fd = CreateCopy(dir_fd_, target_name_, mode, copy_name_);
  file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (file_ == nullptr) {
    const int saved = errno;
    if (fd >= 0) {
      ::close(fd);
      ::unlinkat(dir_fd_, copy_name_.c_str(), 0);
    }
    ::close(dir_fd_);
    dir_fd_ = -1;
    copy_name_.clear();
    errno = saved;
    throw OutputError(Reason(path, "create a new copy of"));
  }
  Buffer();
  in_place_ = false;
}

void TableOutput::Buffer() {
  // glibc takes the size only with a buffer given: setvbuf(file, nullptr,
  // ...) keeps its 4 KB one, a write call for every 4 KB of a table.
  // Not make_unique, which would clear the megabyte (a page fault for each
  // 4 KB) before a short table uses any of it.
  buffer_.reset(new char[kBufferSize]);
  std::setvbuf(file_, buffer_.get(), _IOFBF, kBufferSize);
}

TableOutput::~TableOutput() {
  Discard();
  if (dir_fd_ >= 0) ::close(dir_fd_);
}

void TableOutput::Write(std::string_view bytes) {
  if (stream_ != nullptr) {
    stream_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!*stream_) throw OutputError("cannot write the results to standard output");
    return;
  }
  WriteAll(file_, bytes, path_);
}

void TableOutput::Ready() {
  if (stream_ != nullptr) {
    stream_->flush();
    if (!*stream_) throw OutputError("cannot write the results to standard output");
    return;
  }
  if (file_ == nullptr) return;
  const bool in_place = copy_name_.empty();
  // A device or a FIFO need not sync.
  const bool written = std::fflush(file_) == 0 && (in_place || ::fsync(fileno(file_)) == 0);
  const int saved = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!written || !closed) {
    if (written) errno = saved;
    const int failure = errno;
    if (!in_place) ::unlinkat(dir_fd_, copy_name_.c_str(), 0);
    copy_name_.clear();
    errno = failure;
    throw OutputError(Reason(path_, "write"));
  }
  ready_ = true;
}

void TableOutput::Commit() {
  Ready();
  if (!ready_) return;
  ready_ = false;
  if (copy_name_.empty()) return;  // written in place
  if (::renameat(dir_fd_, copy_name_.c_str(), dir_fd_, target_name_.c_str()) != 0) {
    const int failure = errno;
    ::unlinkat(dir_fd_, copy_name_.c_str(), 0);
    copy_name_.clear();
    errno = failure;
    throw OutputError(Reason(path_, "replace"));
  }
  copy_name_.clear();
  ::fsync(dir_fd_);  // the rename itself reaches the disk
}

void TableOutput::Discard() {
  if (file_ != nullptr) {
    std::fclose(file_);
    file_ = nullptr;
  }
  ready_ = false;
  if (copy_name_.empty()) return;  // written in place: nothing of ours to remove
  ::unlinkat(dir_fd_, copy_name_.c_str(), 0);
  copy_name_.clear();
}

OutputDirectory::OutputDirectory(const std::filesystem::path& dir) : dir_(dir) {
  fd_ = OpenDirectory(dir);
  if (fd_ < 0) throw OutputError(Reason(dir, "write into the directory"));
}

OutputDirectory::~OutputDirectory() {
  if (fd_ >= 0) ::close(fd_);
}

void OutputDirectory::Replace(const std::string& name, std::string_view bytes) {
  const std::filesystem::path shown = dir_ / name;
  CopyMode mode;
  struct stat st {};
  if (::fstatat(fd_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(st.st_mode)) {
      throw OutputError(
          "cannot write " + shown.string() + ": " +
          (S_ISLNK(st.st_mode) ? "it is a symbolic link" : "it is not a regular file") +
          ", and only a regular file of the directory is replaced");
    }
    mode = {static_cast<mode_t>(st.st_mode & 0777), true};
    if (::faccessat(fd_, name.c_str(), W_OK, 0) != 0) throw OutputError(Reason(shown, "write"));
  } else if (errno != ENOENT) {
    throw OutputError(Reason(shown, "write"));
  }
  std::string copy;
  const int fd = CreateCopy(fd_, name, mode, copy);
  if (fd < 0) throw OutputError(Reason(shown, "create a new copy of"));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      if (n == 0) errno = ENOSPC;
      const int failure = errno;
      ::close(fd);
      ::unlinkat(fd_, copy.c_str(), 0);
      errno = failure;
      throw OutputError(Reason(shown, "write"));
    }
    done += static_cast<std::size_t>(n);
  }
  // A rename replaces whatever stands at the name now, a link planted since
  // included, and never writes through it.
  if (::close(fd) != 0 || ::renameat(fd_, copy.c_str(), fd_, name.c_str()) != 0) {
    const int failure = errno;
    ::unlinkat(fd_, copy.c_str(), 0);
    errno = failure;
    throw OutputError(Reason(shown, "write"));
  }
}

void OutputDirectory::Sync() {
  if (::syncfs(fd_) != 0) throw OutputError(Reason(dir_, "write into the directory"));
}

bool IsSameFile(const std::filesystem::path& path, dev_t device, ino_t inode) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && st.st_dev == device && st.st_ino == inode;
}

void RefuseOutputOverInput(const std::string& input, const std::string& output,
                           const std::string& option) {
  struct stat st {};
  const int found = input == "-" ? ::fstat(STDIN_FILENO, &st) : ::stat(input.c_str(), &st);
  if (found == 0 && S_ISREG(st.st_mode) && IsSameFile(output, st.st_dev, st.st_ino)) {
    throw OutputError(option + " " + output + " names the study file " +
                      (input == "-" ? std::string("on standard input") : input) +
                      ", which the results would replace; name another file");
  }
}

namespace {

constexpr std::size_t kRecordBlock = 256 * 1024;

std::uint64_t Digest(std::string_view bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

// The lock on the records file while it lives.
class AppendLock {
 public:
  AppendLock(int fd, const std::filesystem::path& path) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0) {
      if (errno != EINTR) throw OutputError(Reason(path, "lock"));
    }
  }
  ~AppendLock() { ::flock(fd_, LOCK_UN); }
  AppendLock(const AppendLock&) = delete;
  AppendLock& operator=(const AppendLock&) = delete;

 private:
  int fd_;
};

bool ReadAt(int fd, char* data, std::size_t size, off_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pread(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

bool WriteAt(int fd, const char* data, std::size_t size, off_t at) {
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd, data + done, size - done, at + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

AppendOutput::AppendOutput(const std::filesystem::path& path) : path_(path) {
  struct stat st;
  regular_ = ::stat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
  if (regular_) {
    // Read as well as written: an append looks at the end it follows, and
    // a rollback checks its own bytes before it takes them back.
    fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_APPEND | O_CLOEXEC, 0666);
    if (fd_ < 0 && errno == EACCES) {
      fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      readable_ = false;
    }
  } else {
    fd_ = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  }
  if (fd_ < 0) throw OutputError(Reason(path, "open"));
}

AppendOutput::~AppendOutput() {
  if (fd_ >= 0) ::close(fd_);
}

void AppendOutput::Write(std::string_view bytes) {
  pending_.append(bytes);
  if (pending_.size() >= kRecordBlock) Flush();
}

void AppendOutput::Flush() {
  if (pending_.empty() || fd_ < 0) return;
  if (!regular_) {
    // A FIFO or a device takes the bytes as they come.
    std::size_t done = 0;
    while (done < pending_.size()) {
      const ssize_t n = ::write(fd_, pending_.data() + done, pending_.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) throw OutputError(Reason(path_, "write"));
      done += static_cast<std::size_t>(n);
    }
    pending_.clear();
    return;
  }
  AppendLock lock(fd_, path_);
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw OutputError(Reason(path_, "write"));
  off_t size = st.st_size;
  if (readable_ && size > 0) {
    constexpr off_t kLook = 64 * 1024;
    const off_t from = size > kLook ? size - kLook : 0;
    std::string end(static_cast<std::size_t>(size - from), '\0');
    if (ReadAt(fd_, end.data(), end.size(), from)) {
      const std::size_t cut = TornRecordTail(end, from == 0);
      if (cut > 0) {
        if (::ftruncate(fd_, size - static_cast<off_t>(cut)) != 0) {
          throw OutputError(Reason(path_, "cut back"));
        }
        size -= static_cast<off_t>(cut);
      }
    }
  }
  // Under the lock the file ends where this block starts.
  if (!WriteAt(fd_, pending_.data(), pending_.size(), size)) {
    const int err = errno == 0 ? ENOSPC : errno;
    // Only this block's bytes: nobody else wrote meanwhile. Best effort: the
    // write's own error is the one reported.
    if (::ftruncate(fd_, size) != 0) {
    }
    errno = err;
    throw OutputError(Reason(path_, "write"));
  }
  blocks_.push_back({size, pending_.size(), Digest(pending_)});
  pending_.clear();
}

void AppendOutput::Ready() {
  if (fd_ < 0) return;
  Flush();
  // The descriptor stays open whatever comes: a rollback needs it.
  if (regular_ && ::fsync(fd_) != 0) throw OutputError(Reason(path_, "write"));
}

void AppendOutput::Commit() {
  if (fd_ < 0) return;
  Ready();
  ::close(fd_);
  fd_ = -1;
}

void AppendOutput::Rollback() {
  if (fd_ < 0) return;
  pending_.clear();  // never written
  const int fd = std::exchange(fd_, -1);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // What went to a device or a FIFO cannot be taken back.
  if (!regular_ || blocks_.empty()) return;
  if (!readable_) throw OutputError(Reason(path_, "cut back"));
  AppendLock lock(fd, path_);
  // Writes at a position: an appending descriptor would put them at the end.
  const int flags = ::fcntl(fd, F_GETFL);
  if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_APPEND) != 0) {
    throw OutputError(Reason(path_, "cut back"));
  }
  struct stat st;
  if (::fstat(fd, &st) != 0) throw OutputError(Reason(path_, "cut back"));
  const off_t size = st.st_size;
  // The bytes from this run's first block on are moved up over its blocks,
  // so that what others appended after them stays, in its order.
  std::vector<char> buffer(kRecordBlock);
  off_t to = blocks_.front().at;
  off_t from = to;
  auto move_up = [&](off_t until) {
    while (from < until) {
      const std::size_t n = static_cast<std::size_t>(std::min<off_t>(until - from, static_cast<off_t>(buffer.size())));
      if (!ReadAt(fd, buffer.data(), n, from) || (to != from && !WriteAt(fd, buffer.data(), n, to))) {
        throw OutputError(Reason(path_, "cut back"));
      }
      from += static_cast<off_t>(n);
      to += static_cast<off_t>(n);
    }
  };
  for (const Block& block : blocks_) {
    const off_t block_end = block.at + static_cast<off_t>(block.size);
    if (block.at < from || block_end > size) continue;  // cut away by someone else already
    move_up(block.at);
    std::string bytes(block.size, '\0');
    if (!ReadAt(fd, bytes.data(), bytes.size(), block.at)) throw OutputError(Reason(path_, "cut back"));
    if (Digest(bytes) == block.digest) {
      from = block_end;  // this run's own: taken out
    } else {
      move_up(block_end);  // someone changed it: it stays
    }
  }
  move_up(size);
  if (::ftruncate(fd, to) != 0 || ::fsync(fd) != 0) throw OutputError(Reason(path_, "cut back"));
  blocks_.clear();
}

}  // namespace gavrol::batch
