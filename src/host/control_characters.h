// Text from outside (a path, a file's line, what a system call said) on its way to standard
// error or the call log, where a terminal or a journal viewer shows it: a control character
// there could move the cursor, retitle the window or start a terminal's command (U+009B is a
// CSI of its own). Each is shown by its number instead.
#pragma once

#include <string>
#include <string_view>

namespace electa::host {

// `text` (UTF-8) with every C0 control and DEL shown as \xNN, every C1 control as U+00NN,
// and every byte that is no part of a UTF-8 character as \xNN; the rest as it is.
std::string ShownSafely(std::string_view text);

}  // namespace electa::host
