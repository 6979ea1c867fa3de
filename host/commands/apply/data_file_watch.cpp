/*
 * Compares a module's data files before and after the run by size and checksum. The first
 * resolution of a path takes the earlier look; sayChanges takes the later one and names the
 * difference.
 */
#include "host/commands/apply/data_file_watch.h"

#include <algorithm>
#include <cstdio>
#include <memory>

namespace semhost {

namespace {

// FNV-1a over the file's bytes, read in pieces: a data file may be large.
DataFileWatch::Look lookAt(const std::string& path) {
  DataFileWatch::Look look;
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  // A file that can't be opened looks the same as one that doesn't exist.
  if (file == nullptr) return look;
  look.exists = true;
  look.checksum = 0xCBF29CE484222325ull;
  char piece[65536];
  for (std::size_t n; (n = std::fread(piece, 1, sizeof piece, file.get())) > 0;) {
    look.size += n;
    for (std::size_t i = 0; i < n; ++i) {
      // Without the cast, bytes from 0x80 up could be sign-extended and alter the upper bits of
      // the checksum.
      look.checksum = (look.checksum ^ static_cast<unsigned char>(piece[i])) * 0x100000001B3ull;
    }
  }
  return look;
}

}  // namespace

void DataFileWatch::resolved(const std::string& path, bool fitted) {
  if (!fitted) {
    notes_.say(
        "the data file path " + path + " (" + std::to_string(path.size()) +
        " bytes) does not fit the module's buffer: answered as a failure, with an empty path");
    return;
  }
  const bool known =
      std::any_of(files_.begin(), files_.end(), [&](const Watched& w) { return w.path == path; });
  // A repeated path keeps its first look; a new one could hide changes made since.
  if (known) return;
  files_.push_back({path, lookAt(path)});
  notes_.say("the module's data file is " + path +
             (files_.back().before.exists ? " (it exists)" : " (no such file yet)"));
}

void DataFileWatch::sayChanges() const {
  for (const auto& file : files_) {
    const Look after = lookAt(file.path);
    // Equality is tested first, so a file absent both times is "unchanged", not "created".
    const char* what = after == file.before  ? "unchanged"
                       : !file.before.exists ? "created"
                       : !after.exists       ? "deleted"
                                             : "changed";
    notes_.say("after close, the data file " + file.path + " is " + what);
  }
}

}  // namespace semhost
