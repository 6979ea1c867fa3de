#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace semhost {

// A new empty directory in the system's temporary directory ($TMPDIR on POSIX), removed with
// all its contents when the object goes. semhost, the tests and the fuzz targets make theirs
// here. Throws UserError when none can be made.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& prefix);
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }
  // Where `name` (a relative path) lies inside the directory.
  std::filesystem::path file(const std::string& name) const;
  // Writes `bytes` as the whole file `name`, creating or truncating it; false when it cannot.
  bool write(const std::string& name, const std::string& bytes) const;
  // readFile of `name`.
  std::optional<std::string> read(const std::string& name) const;
  // Removes everything inside (files, links, FIFOs and directories with their contents),
  // leaving the directory itself empty.
  void empty() const;

 private:
  std::string path_;
};

// The bytes of the regular file at `path` (a link followed), read in one piece; none when no
// regular file is there or it cannot be read.
std::optional<std::string> readFile(const std::filesystem::path& path);

}  // namespace semhost
