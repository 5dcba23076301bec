// gavrol-batch: the program's calculations for whole studies, from the
// command line (see batch/batch_cli.h).
#include <filesystem>
#include <iostream>
#include <system_error>

#include "batch/batch_cli.h"
#include "batch/interruption.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  std::error_code ec;
  std::filesystem::path executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) executable = std::filesystem::absolute(argv[0], ec);
  const int status = gavrol::batch::RunBatch(argc, argv, std::cout, std::cerr, executable);
  // Ended by a signal: what it wrote is cleaned up; the caller learns how it ended.
  std::cerr.flush();
  gavrol::batch::EndByPendingSignal();
  return status;
}
