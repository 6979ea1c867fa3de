#pragma once

#include <string>

namespace semhost {

// `word` as one word of a command line that a user pastes into a shell: as it stands when it
// holds nothing the shell reads otherwise; else quoted, in single quotes for a POSIX shell (a
// quote inside as '\''), or in double quotes as the C runtime splits them on Windows.
std::string shellWord(const std::string& word);

}  // namespace semhost
