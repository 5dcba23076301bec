// Files as the screens use them: random-access record files and sequential
// text files. Every operation that fails raises a RuntimeError with the error
// screen's number and hands it to the error handler, which retries the
// operation or skips it; screens read as straight-line code.
//
// Operating-system errors map onto the error screen's numbers so:
//   ENOENT                        53 file not found, when the file's directory
//                                 exists; 76 path not found when it does not
//   ENOTDIR, ELOOP                76 path not found
//   EISDIR, ENAMETOOLONG, EINVAL,
//   EILSEQ                        64 bad file name
//   ENOSPC, EDQUOT, EFBIG         61 disk full
//   EACCES, EPERM, EROFS, ETXTBSY 70 access denied (shown as write-protected)
//   EIO, ENXIO, ENODEV, ENOMEDIUM 71 disk not ready
//   EMFILE, ENFILE                67 too many files
//   anything else                 75 path/file access error
// Errors of the files' own use: 52 an operation on a file that is not open,
// 54 reading an output file or writing an input file, 62 reading past the end,
// 63 a record number below 1.
//
// A failing operation keeps its file open and remembers how far it got, so a
// retry (Continue after "disk full", say) repeats only what has not been
// written yet and nothing is lost. Writes go straight to the system (no
// buffering), so a fault is raised by the write that meets it.
//
// The objects close their file when destroyed, so leaving a screen by F1 or
// ending the program closes every open file.
//
// A file opened for output (a report) is written whole or not at all: the
// lines go to a new copy beside it, which Close() syncs and renames over the
// old file. A file abandoned before Close() (F1, the end of the program, a
// kill) leaves the old file as it was. Names that are not plain files (a
// device, a FIFO, a symbolic link) are written in place, as given. Where the
// directory refuses the new copy, the lines are kept and written over the
// file in place on Close (WriteInPlace).
//
// Opening never waits: a FIFO without a writer opens and reads as empty, one
// without a reader cannot be opened for writing (71, disk not ready).
#pragma once

#include <sys/stat.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "core/runtime_error.h"

namespace gavrol {

// The error number for an operating-system error (errno), by the table above.
// ENOENT gives 53; the file operations tell 76 from it by the directory.
int ErrorCodeForErrno(int err);

// A name the user could have meant as a file: its last component (after the
// last "/") is not empty, so a name ending in "/" is refused; the name has no
// control characters (codes below 32 and 127); the last component has none of
// the characters DOS refused in names (* ? " < > |); and the name is not an
// existing directory. Directories on the way may be named as Linux allows.
bool IsValidFileName(const std::string& name);

// Where text goes line by line: a text file, a print job, the screen.
class TextSink {
 public:
  virtual ~TextSink() = default;
  virtual void Write(std::string_view text) = 0;
  // `text`, then CR LF.
  void WriteLine(std::string_view text = {});
};

class RecordFile {
 public:
  RecordFile() = default;
  RecordFile(RecordFile&&) noexcept;
  RecordFile& operator=(RecordFile&&) noexcept;
  ~RecordFile();

  bool is_open() const { return fd_ >= 0; }
  // True when the open created the file (no file of that name existed).
  bool created() const { return created_; }
  int record_length() const { return length_; }
  const std::string& name() const { return name_; }

  // Record `number` (from 1); bytes beyond the end of the file read as zeros.
  // A skipped read gives a record of zeros.
  std::string Read(int number);
  // Writes `bytes`, padded with zeros or cut to the record length. Writing
  // past the end extends the file; records in between read as zeros. A file
  // that could only be opened for reading (a write-protected file) raises 70.
  void Write(int number, std::string_view bytes);
  void Close();

 private:
  friend class FileSystem;
  ErrorHandler* handler_ = nullptr;
  int fd_ = -1;
  std::string name_;
  int length_ = 0;
  bool created_ = false;
  bool read_only_ = false;
};

enum class TextMode { kInput, kOutput, kAppend };

class TextFile : public TextSink {
 public:
  TextFile() = default;
  TextFile(TextFile&&) noexcept;
  TextFile& operator=(TextFile&&) noexcept;
  ~TextFile() override;

  bool is_open() const { return fd_ >= 0; }
  const std::string& name() const { return name_; }
  TextMode mode() const { return mode_; }

  // Writes the bytes as given; WriteLine adds CR LF.
  void Write(std::string_view text) override;
  // Writes `text` so that the file gains all of it or none of it: one
  // write() call, and a write to a plain file that stops short (a full disk)
  // is taken back before the error is raised, so Continue writes the whole
  // text again and Abort leaves no part of it. For records appended to a
  // file that gathers them.
  // The write is made under the file's lock (see LockedFile), and `torn`,
  // when given, recognises at the file's end a record an earlier append left
  // cut by a kill: it returns how many bytes at the end are that record
  // (given the end of the file, and whether that is all of it), and they are
  // removed before `text` follows.
  using TornTail = std::function<std::size_t(std::string_view end, bool whole_file)>;
  void WriteWhole(std::string_view text, const TornTail& torn = {});
  // True when an input file has no more to read. A Ctrl-Z (code 26) ends a
  // text file as it did on DOS.
  bool AtEnd();
  // One line of an input file, without its CR LF (a lone LF ends a line too;
  // a last line without a line end is a line as well); reading past the end
  // raises error 62.
  std::string ReadLine();
  void Close();

 private:
  friend class FileSystem;
  // Reads more of an input file into buffer_; false at its end.
  bool Fill();

  ErrorHandler* handler_ = nullptr;
  int fd_ = -1;
  std::string name_;
  TextMode mode_ = TextMode::kInput;
  // The output's new copy: synced and renamed over name_ on Close(),
  // removed when the file is abandoned. Empty when writing in place.
  void DiscardCopy();
  bool PlaceCopy();
  // Where no copy can be made beside the file (its directory refuses new
  // files): the lines are kept in written_ and written over the file in
  // place (WriteInPlace) on Close.
  bool PlaceDeferred();

  std::string buffer_;  // input read but not yet returned
  std::size_t pos_ = 0;
  bool eof_ = false;
  std::string copy_name_;
  bool deferred_ = false;
  std::string written_;  // what went to the copy, for writing it again
};

// The file a name stands for: symbolic links are followed to the file they
// point at (a link that points nowhere gives the name it points at).
std::string FollowLinks(const std::string& name);

// The advisory lock (flock) every program of the system takes on a file for
// the moment it re-reads, merges and rewrites it, or appends to it. It is
// held only while files are read and written, never while the program waits
// for a key, so that one instance never holds up another's screens. The lock
// is on the file the name stands for when it is taken: a replaced file's
// waiters find the new one. Where the file does not exist yet, its directory
// is locked instead.
class LockedFile {
 public:
  LockedFile() = default;
  LockedFile(const LockedFile&) = delete;
  LockedFile& operator=(const LockedFile&) = delete;
  ~LockedFile();

  // Opens `name` (for writing where it allows) and waits for its lock;
  // raises the error screen's number when it cannot be opened. A device or a
  // FIFO is opened without a lock.
  void Take(const std::string& name);
  void Release();

  bool exists() const { return exists_; }
  bool writable() const { return writable_; }
  bool regular() const { return regular_; }
  // The descriptor: the file's, or its directory's when it does not exist.
  int fd() const { return fd_; }
  const struct stat& stat() const { return st_; }
  // Everything the file holds now; empty when it does not exist.
  std::string ReadAll() const;

 private:
  int fd_ = -1;
  std::string name_;
  bool exists_ = false;
  bool writable_ = false;
  bool regular_ = false;
  struct stat st_ {};
};

// Writes `bytes` over the whole of the open file `fd`, which holds
// `old_bytes`, where no new copy can be made beside it: the space is taken
// before anything is written, and a write that fails all the same puts the
// old bytes back before the error is raised.
void WriteInPlace(int fd, const std::string& old_bytes, std::string_view bytes,
                  const std::string& name);

// One record to write in place: its number (from 1) and its bytes.
struct RecordWrite {
  int number;
  std::string bytes;
};

class FileSystem {
 public:
  // A rewrite: the new bytes of a file from what it holds now.
  using Change = std::function<std::string(const std::string& current)>;

  explicit FileSystem(ErrorHandler& handler) : handler_(&handler) {}
  ErrorHandler& handler() { return *handler_; }

  // Opens for random access with `length`-byte records, creating an empty
  // file when none exists; an existing file that refuses writing is opened
  // for reading only. When the error handler skips a failing open, the
  // returned file is not open.
  RecordFile OpenRecords(const std::string& name, int length);
  // Opens a text file for input (the file must exist), output (created or
  // replaced whole on Close, see above) or append (created when missing).
  // When the error handler skips a failing open, the returned file is not
  // open.
  TextFile OpenText(const std::string& name, TextMode mode);
  // Deletes a file; a missing one raises 53 (or 76).
  void Delete(const std::string& name);
  // Replaces the whole file `name` by `bytes` so that, whatever happens on the
  // way (a full disk, a kill, a power loss), the file on disk is either the
  // old one or the new one, whole: the bytes go to a new file beside it
  // (`name` followed by ".<pid>.new"), which is synced and then renamed
  // over `name`. A file that refuses writing raises 70, as writing it in place
  // would. Returns true when the new file is in place; when the error handler
  // skips a failing step, the old file stays as it was and the new copy is
  // removed. It is Rewrite with a change that takes no account of what the
  // file holds (see there for links, mounts and the lock).
  bool ReplaceWhole(const std::string& name, std::string_view bytes);
  // The one way a system file is rewritten when other programs may share it:
  // under the file's lock, re-reads what the file holds now (what another
  // program may have written meanwhile), gives it to `change`, and puts what
  // that returns in place as ReplaceWhole does. The copy's name is this
  // process's own, it is never readable by anyone who could not read the
  // old file, and it takes the old file's group (and owner, for root). A
  // symbolic link is followed and the file it points at replaced; a file
  // with further hard links, or one that cannot be renamed over (a mount
  // point) or that has no copy beside it (its directory refuses new files),
  // is written in place (WriteInPlace). A failure releases the lock before
  // the error screen shows it; Continue runs the whole rewrite again on what
  // the file then holds.
  bool Rewrite(const std::string& name, const Change& change);
  // An edit of records in place: under the lock on `name` (created empty
  // when missing), hands what it holds now to `edit` and writes the records
  // it returns, each padded with zeros or cut to `length`. A failure
  // releases the lock before the error screen; Continue runs the whole edit
  // again. Returns true when the edit ran to its end.
  using RecordEdit = std::function<std::vector<RecordWrite>(const std::string& current)>;
  bool EditRecords(const std::string& name, int length, const RecordEdit& edit);
  // True when `name` is there and is not a directory.
  bool Exists(const std::string& name) const;

 private:
  ErrorHandler* handler_;
};

}  // namespace gavrol
