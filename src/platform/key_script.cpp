#include "platform/key_script.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace gavrol {
namespace {

struct Name {
  std::string_view text;
  Key key;
};

constexpr std::array kNames = {
    Name{"Enter", Key::Char(kEnter)},       Name{"Backspace", Key::Char(kBackspace)},
    Name{"Esc", Key::Char(kEscape)},        Name{"Tab", Key::Char(kTab)},
    Name{"Up", Key::Extended(scan::kUp)},   Name{"Down", Key::Extended(scan::kDown)},
    Name{"Left", Key::Extended(scan::kLeft)}, Name{"Right", Key::Extended(scan::kRight)},
    Name{"lt", Key::Char('<')},
};

std::optional<Key> KeyNamed(std::string_view name) {
  for (const Name& n : kNames) {
    if (n.text == name) return n.key;
  }
  if (name.size() > 4 && name.size() <= 7 && name.substr(0, 4) == "Scan") {
    int number = 0;
    for (char c : name.substr(4)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 255 && name[4] != '0') {
      return Key::Extended(static_cast<std::uint8_t>(number));
    }
    return std::nullopt;
  }
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int number = 0;
    for (char c : name.substr(1)) {
      if (c < '0' || c > '9') return std::nullopt;
      number = number * 10 + (c - '0');
    }
    if (number >= 1 && number <= 10 && name[1] != '0') {
      return Key::Extended(static_cast<std::uint8_t>(scan::kF1 + number - 1));
    }
  }
  return std::nullopt;
}

}  // namespace

std::deque<std::vector<Key>> ParseKeyScript(std::string_view text) {
  std::deque<std::vector<Key>> groups;
  std::optional<std::vector<Key>> burst;
  auto add = [&](Key key) {
    if (burst) {
      burst->push_back(key);
    } else {
      groups.push_back({key});
    }
  };
  std::size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\n' || c == '\r') {
      ++i;
      continue;
    }
    if (c == '<') {
      std::size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        std::string_view name = text.substr(i + 1, close - i - 1);
        if (name.starts_with('#')) {
          i = close + 1;
          continue;
        }
        if (name == "Burst" && !burst) {
          burst.emplace();
          i = close + 1;
          continue;
        }
        if (name == "/Burst" && burst) {
          if (!burst->empty()) groups.push_back(std::move(*burst));
          burst.reset();
          i = close + 1;
          continue;
        }
        if (auto key = KeyNamed(name)) {
          add(*key);
          i = close + 1;
          continue;
        }
      }
    }
    add(Key::Char(static_cast<std::uint8_t>(c)));
    ++i;
  }
  if (burst && !burst->empty()) groups.push_back(std::move(*burst));
  return groups;
}

std::string KeyScriptText(Key key) {
  for (const Name& n : kNames) {
    if (n.key == key) return "<" + std::string(n.text) + ">";
  }
  if (key.extended()) {
    if (key.scan == 0) return std::string(1, '\0');  // a NUL byte reads back as this key
    if (key.scan >= scan::kF1 && key.scan < scan::kF1 + 10) {
      return "<F" + std::to_string(key.scan - scan::kF1 + 1) + ">";
    }
    return "<Scan" + std::to_string(key.scan) + ">";
  }
  // Line breaks are not keys in a script; the terminal gives Enter for them.
  if (key.ascii == '\n') return "<Enter>";
  return std::string(1, static_cast<char>(key.ascii));
}

}  // namespace gavrol
