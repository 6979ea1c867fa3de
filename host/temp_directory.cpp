/*
 * Makes a randomly named directory under the system's temporary one and deletes it with its
 * contents when the object is destroyed.
 */
#include "host/temp_directory.h"

#include <chrono>
#include <filesystem>
#include <random>

#include "host/user_error.h"

namespace semhost {

namespace fs = std::filesystem;

TempDirectory::TempDirectory(const std::string& prefix) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  std::random_device device;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(now));
  for (int attempt = 0; attempt < 100 && !error; ++attempt) {
    const fs::path candidate = base / (prefix + std::to_string(random() % 1000000000));
    // False without an error means the name is taken, so another number is tried; a real error
    // ends the loop.
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw UserError("cannot make a temporary directory in " + base.string());
}

TempDirectory::~TempDirectory() {
  // Collects a failed removal, since a destructor must not throw.
  std::error_code error;
  fs::remove_all(path_, error);
}

}  // namespace semhost
