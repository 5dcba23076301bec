// The keystroke script reader of --script FILE: any text gives keys the
// keyboard could send, never an empty group, and never more keys than the
// text has characters.
#include "fuzz_support.h"
#include "platform/key_script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace gavrol;
  const std::string_view text = fuzz::AsText(data, size);
  const auto groups = ParseKeyScript(text);
  std::size_t keys = 0;
  for (const auto& group : groups) {
    FUZZ_CHECK(!group.empty());
    for (const Key key : group) {
      ++keys;
      if (key == Key::Char(0)) {
        // A NUL in the text: a key no screen acts on.
      } else if (key.extended()) {
        // The named keys, and any other by its scan code (<ScanN>, N 1-255).
        FUZZ_CHECK(key.scan >= 1);
      }
    }
  }
  FUZZ_CHECK(keys <= size);
  // A text without "<" is its characters, line breaks left out.
  if (text.find('<') == std::string_view::npos) {
    std::size_t plain = 0;
    for (char c : text) plain += (c != '\n' && c != '\r') ? 1 : 0;
    FUZZ_CHECK(keys == plain && groups.size() == plain);
  }
  return 0;
}
