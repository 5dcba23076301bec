// A study text fed to a reader through a pipe, as `cat study.csv |` feeds
// it: the reader gets the pipe's name, which cannot be read twice.
#pragma once

#include <unistd.h>

#include <functional>
#include <string>
#include <thread>

#include "batch/client_stream.h"

namespace gavrol::testing {

// Writes what `produce` gives (called until it returns false) into a pipe,
// from a thread of its own, while `read` reads it through `path`.
class PipeFeed {
 public:
  explicit PipeFeed(std::function<bool(std::string&)> produce) {
    int ends[2];
    if (::pipe(ends) != 0) throw std::runtime_error("pipe");
    read_end_ = ends[0];
    path_ = "/proc/self/fd/" + std::to_string(read_end_);
    writer_ = std::thread([produce = std::move(produce), fd = ends[1]] {
      std::string chunk;
      while (produce(chunk)) {
        std::size_t done = 0;
        while (done < chunk.size()) {
          const ssize_t n = ::write(fd, chunk.data() + done, chunk.size() - done);
          if (n <= 0) break;
          done += static_cast<std::size_t>(n);
        }
        chunk.clear();
      }
      ::close(fd);
    });
  }
  ~PipeFeed() {
    ::close(read_end_);  // a writer still blocked sees the reader gone
    writer_.join();
  }
  const std::string& path() const { return path_; }

 private:
  int read_end_ = -1;
  std::string path_;
  std::thread writer_;
};

// A scorer of two columns (client_id, value) that only notes the clients
// it finishes, so that a test sees which clients reached scoring.
class NotingScorer : public batch::ClientScorer {
 public:
  std::span<const batch::ColumnSpec> Columns() const override { return kColumns; }
  void Begin(const batch::ClientRow& row) override { id_ = row.Field(0); }
  void Add(const batch::ClientRow&) override {}
  void Finish() override {
    ++finished;
    last = id_;
  }
  long finished = 0;
  std::string last;

 private:
  static constexpr batch::ColumnSpec kColumns[] = {{"client_id", true}, {"value", true}};
  std::string id_;
};

}  // namespace gavrol::testing
