#include "batch/outputs.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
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

}  // namespace

TableOutput::TableOutput(const std::filesystem::path& path, std::ostream& stream) : path_(path) {
  if (path.empty()) {
    stream_ = &stream;
    return;
  }
  // A name that is not a plain file (/dev/null, a FIFO, a link) is written
  // in place: renaming a new file over it would replace the device itself.
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    file_ = std::fopen(path.c_str(), "wb");
    if (file_ == nullptr) throw OutputError(Reason(path, "open"));
    std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
    return;
  }
  partial_ = path;
  partial_ += ".new";
  // Made afresh and exclusively: a copy left by a killed run, or a link
  // planted in its place, is removed rather than written through.
  ::unlink(partial_.c_str());
  const int fd = ::open(partial_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (fd >= 0 && file_ == nullptr) ::close(fd);
  if (file_ == nullptr) throw OutputError(Reason(path, "create"));
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
}

TableOutput::~TableOutput() { Discard(); }

void TableOutput::Write(std::string_view bytes) {
  if (stream_ != nullptr) {
    stream_->write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!*stream_) throw OutputError("cannot write the results to standard output");
    return;
  }
  WriteAll(file_, bytes, path_);
}

void TableOutput::Commit() {
  if (stream_ != nullptr) {
    stream_->flush();
    if (!*stream_) throw OutputError("cannot write the results to standard output");
    return;
  }
  if (file_ == nullptr) return;
  const bool in_place = partial_.empty();
  // A device or a FIFO need not sync.
  const bool written = std::fflush(file_) == 0 && (in_place || ::fsync(fileno(file_)) == 0);
  std::fclose(file_);
  file_ = nullptr;
  if (!written) throw OutputError(Reason(path_, "write"));
  if (in_place) return;
  std::error_code ec;
  std::filesystem::rename(partial_, path_, ec);
  if (ec) throw OutputError("cannot replace " + path_.string() + ": " + ec.message());
}

void TableOutput::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
  if (partial_.empty()) return;  // written in place: nothing of ours to remove
  std::error_code ignored;
  std::filesystem::remove(partial_, ignored);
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
    (void)::ftruncate(fd_, size);  // only this block's bytes: nobody else wrote meanwhile
    errno = err;
    throw OutputError(Reason(path_, "write"));
  }
  blocks_.push_back({size, pending_.size(), Digest(pending_)});
  pending_.clear();
}

void AppendOutput::Commit() {
  if (fd_ < 0) return;
  Flush();
  const bool synced = !regular_ || ::fsync(fd_) == 0;
  ::close(fd_);
  fd_ = -1;
  if (!synced) throw OutputError(Reason(path_, "write"));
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

void WriteWholeFile(const std::filesystem::path& path, std::string_view bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) throw OutputError(Reason(path, "create"));
  const bool written =
      std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size() && std::fflush(file) == 0;
  if (std::fclose(file) != 0 || !written) throw OutputError(Reason(path, "write"));
}

}  // namespace gavrol::batch
