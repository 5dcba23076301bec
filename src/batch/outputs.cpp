#include "batch/outputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <system_error>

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
      std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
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
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  in_place_ = false;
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

void TableOutput::Commit() {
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
    if (!in_place) ::unlinkat(dir_fd_, copy_name_.c_str(), 0);
    throw OutputError(Reason(path_, "write"));
  }
  if (in_place) return;
  if (::renameat(dir_fd_, copy_name_.c_str(), dir_fd_, target_name_.c_str()) != 0) {
    const int failure = errno;
    ::unlinkat(dir_fd_, copy_name_.c_str(), 0);
    errno = failure;
    throw OutputError(Reason(path_, "replace"));
  }
  copy_name_.clear();
  ::fsync(dir_fd_);  // the rename itself reaches the disk
}

void TableOutput::Discard() {
  if (file_ == nullptr) return;
  std::fclose(file_);
  file_ = nullptr;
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

AppendOutput::AppendOutput(const std::filesystem::path& path) : path_(path) {
  file_ = std::fopen(path.c_str(), "ab");
  if (file_ == nullptr) throw OutputError(Reason(path, "open"));
  std::setvbuf(file_, nullptr, _IOFBF, kBufferSize);
  std::fseek(file_, 0, SEEK_END);
  original_size_ = std::ftell(file_);
}

AppendOutput::~AppendOutput() {
  if (file_ != nullptr) std::fclose(file_);
}

void AppendOutput::Write(std::string_view bytes) { WriteAll(file_, bytes, path_); }

void AppendOutput::Commit() {
  if (file_ == nullptr) return;
  const bool written = std::fflush(file_) == 0;
  std::fclose(file_);
  file_ = nullptr;
  if (!written) throw OutputError(Reason(path_, "write"));
}

void AppendOutput::Rollback() {
  if (file_ == nullptr) return;
  std::fflush(file_);
  const int cut = ::ftruncate(fileno(file_), original_size_);
  std::fclose(file_);
  file_ = nullptr;
  if (cut != 0) throw OutputError(Reason(path_, "cut back"));
}

}  // namespace gavrol::batch
