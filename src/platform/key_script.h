// The keystroke script of `gavrol --script FILE`: every character is one
// keystroke, line breaks are ignored, and names in angle brackets stand for
// one key each:
//   <Enter> <Backspace> <Esc> <Tab> <Up> <Down> <Left> <Right> <F1>..<F10>
//   <lt> (a literal "<")
// Our own addition for type-ahead: keys between <Burst> and </Burst> arrive
// together at the next key wait, the first answering it and the rest pending.
// A "<" that starts no name is an ordinary keystroke.
// For the key records of `gavrol --record`: <ScanN> is the extended key of
// scan code N (Home, Delete, F11, Shift+F1 and the like, which have no name
// above), and <#...> is a comment, ignored, which holds the time of a key.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/key.h"

namespace gavrol {

std::deque<std::vector<Key>> ParseKeyScript(std::string_view text);

// The script's text for one key: its name in angle brackets, or the
// character itself. ParseKeyScript reads it back as that key.
std::string KeyScriptText(Key key);

}  // namespace gavrol
