#include "host/common/shell_word.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#if defined(_WIN32)
#include "host/common/supervised_child.h"
#endif

namespace semhost {

namespace {

// Characters that no shell gives a meaning of its own to, in a word that does not start with "~".
bool plain(char c) {
  if (std::isalnum(static_cast<unsigned char>(c))) return true;
#if defined(_WIN32)
  return std::string_view("_-./:=,+@\\").find(c) != std::string_view::npos;
#else
  return std::string_view("_-./:=,+@%").find(c) != std::string_view::npos;
#endif
}

}  // namespace

std::string shellWord(const std::string& word) {
  if (!word.empty() && word.front() != '~' && std::all_of(word.begin(), word.end(), plain)) {
    return word;
  }
#if defined(_WIN32)
  return quotedArgument(word);
#else
  std::string quoted = "'";
  for (char c : word) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
#endif
}

}  // namespace semhost
