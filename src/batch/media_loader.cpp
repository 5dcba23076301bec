#include <dlfcn.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "batch/media.h"

namespace gavrol::batch {
namespace {

namespace fs = std::filesystem;

// One of the program's private modules.
struct ModuleKind {
  const char* file;    // its file name
  const char* what;    // what the messages call it
  const char* symbol;  // its entry point
};

constexpr ModuleKind kMediaModule{"gavrol-batch-media.so", "pictures and statistics-files module",
                                  kMediaSymbol};
constexpr ModuleKind kDigestModule{"gavrol-batch-digest.so", "SHA-256 module", kDigestSymbol};

const Media* media = nullptr;
const Digest* digest = nullptr;

std::string LoaderError() {
  const char* text = dlerror();
  return text != nullptr ? text : "unknown error";
}

[[noreturn]] void Refuse(const ModuleKind& kind, const fs::path& module, const std::string& why) {
  throw ModuleError(std::string("cannot load the ") + kind.what + " " + module.string() + ": " +
                    why);
}

// Where a module is: beside the running program when it is there (a build
// tree), else in the private library directory of the installation. Both
// come from the program's own file, which the kernel names; argv[0], the
// working directory and the environment play no part.
fs::path ModulePath(const ModuleKind& kind) {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (ec) {
    throw ModuleError(std::string("cannot load the ") + kind.what +
                      ": the program's own file is not known (/proc/self/exe: " + ec.message() +
                      ")");
  }
  const fs::path dir = program.parent_path();
  const fs::path beside = dir / kind.file;
  if (fs::exists(beside, ec)) return beside;
  return (dir / GAVROL_MEDIA_INSTALLED_DIR / kind.file).lexically_normal();
}

// The module's entry point, once the module is known to be this build's.
void* Open(const ModuleKind& kind) {
  const fs::path module = ModulePath(kind);
  // Bound in full now, so that a missing symbol is met here and not half-way
  // through a run; never closed, since what it made lives on in the program.
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) Refuse(kind, module, LoaderError());
  using BuildFunction = const char* (*)();
  auto build = reinterpret_cast<BuildFunction>(dlsym(handle, kModuleBuildSymbol));
  if (build == nullptr) Refuse(kind, module, "it is no gavrol-batch module (" + LoaderError() + ")");
  if (const std::string token = build(); token != GAVROL_MEDIA_BUILD) {
    // Its objects would not match ours: refused before anything is called.
    dlclose(handle);
    Refuse(kind, module,
           "it was built for another gavrol-batch (build " + token.substr(0, 64) +
               ", this program's is " + GAVROL_MEDIA_BUILD + ")");
  }
  void* entry = dlsym(handle, kind.symbol);
  if (entry == nullptr) Refuse(kind, module, "it is no gavrol-batch module (" + LoaderError() + ")");
  return entry;
}

}  // namespace

const Media& LoadMedia() {
  if (media == nullptr) {
    using Entry = const Media* (*)();
    media = reinterpret_cast<Entry>(Open(kMediaModule))();
  }
  return *media;
}

const Digest& LoadDigest() {
  if (digest == nullptr) {
    using Entry = const Digest* (*)();
    digest = reinterpret_cast<Entry>(Open(kDigestModule))();
  }
  return *digest;
}

std::unique_ptr<exporting::TableWriter> MakeAnalysisWriter(exporting::Format format,
                                                           std::vector<exporting::Column> columns,
                                                           exporting::ByteSink sink,
                                                           const exporting::WriterOptions& options) {
  if (NeedsMedia(format)) {
    return LoadMedia().StatisticsWriter(format, std::move(columns), std::move(sink), options);
  }
  return exporting::MakeTextTableWriter(format, std::move(columns), std::move(sink), options);
}

}  // namespace gavrol::batch
