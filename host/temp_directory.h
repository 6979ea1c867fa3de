#pragma once

#include <string>

namespace semhost {

// A new empty directory in the system's temporary directory, removed with all its contents when
// the object goes. Throws UserError when none can be made.
class TempDirectory {
 public:
  explicit TempDirectory(const std::string& prefix);
  ~TempDirectory();
  TempDirectory(const TempDirectory&) = delete;
  TempDirectory& operator=(const TempDirectory&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace semhost
