// gavrol-batch-digest.so: the SHA-256 of a codebook's input file, through
// OpenSSL's libcrypto, behind the Digest interface of batch/media.h, loaded
// by a run that writes a codebook.
#include "batch/media.h"
#include "export/codebook.h"

namespace gavrol::batch {
namespace {

class DigestModule final : public Digest {
 public:
  std::string FileSha256(const std::filesystem::path& path) const override {
    return exporting::FileSha256(path);
  }
};

const DigestModule kModule;

}  // namespace
}  // namespace gavrol::batch

// The only symbols the module exports.
extern "C" __attribute__((visibility("default"))) const char* gavrol_batch_module_build() {
  return GAVROL_MEDIA_BUILD;
}

extern "C" __attribute__((visibility("default"))) const gavrol::batch::Digest* gavrol_batch_digest() {
  return &gavrol::batch::kModule;
}
