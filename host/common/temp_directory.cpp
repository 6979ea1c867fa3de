/*
 * Makes a uniquely named directory, reads and writes files inside it, and removes it with its
 * contents on destruction. The constructor either sets path_ or throws, so the other methods can
 * rely on the directory having been made.
 */
#include "host/common/temp_directory.h"

#include <chrono>
#include <fstream>
#include <random>

#include "host/common/user_error.h"

namespace semhost {

namespace fs = std::filesystem;

TempDirectory::TempDirectory(const std::string& prefix) {
  std::error_code error;
  const fs::path base = fs::temp_directory_path(error);
  std::random_device device;
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  std::mt19937_64 random(device() ^ static_cast<std::uint64_t>(now));
  // create_directory answers false without an error when the directory already exists, and another
  // name is tried. An error, including one from finding the base directory, ends the loop and
  // leads to the throw.
  for (int attempt = 0; attempt < 100 && !error; ++attempt) {
    const fs::path candidate = base / (prefix + std::to_string(random() % 1000000000));
    if (fs::create_directory(candidate, error)) {
      path_ = candidate.string();
      return;
    }
  }
  throw UserError("cannot make a temporary directory in " + base.string());
}

TempDirectory::~TempDirectory() {
  // With an error code, a failed removal does not throw out of the destructor.
  std::error_code error;
  fs::remove_all(path_, error);
}

fs::path TempDirectory::file(const std::string& name) const { return fs::path(path_) / name; }

bool TempDirectory::write(const std::string& name, const std::string& bytes) const {
  std::ofstream out(file(name), std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Closing writes out what is still buffered, so a failure at that point shows in the result too.
  out.close();
  return !out.fail();
}

std::optional<std::string> TempDirectory::read(const std::string& name) const {
  return readFile(file(name));
}

void TempDirectory::empty() const {
  std::error_code listing;
  for (fs::directory_iterator it(path_, listing), end; !listing && it != end;
       it.increment(listing)) {
    std::error_code ignored;
    // A link is removed itself; what it points to stays.
    fs::remove_all(it->path(), ignored);
  }
}

std::optional<std::string> readFile(const fs::path& path) {
  std::error_code error;
  // Checked before opening, because opening a FIFO could block.
  if (!fs::is_regular_file(path, error)) return std::nullopt;
  // Opened at its end, so that the position is the file's size.
  std::ifstream in(path, std::ios::binary | std::ios::ate);
  const std::streamoff size = in ? static_cast<std::streamoff>(in.tellg()) : -1;
  if (size < 0) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(size), '\0');
  if (!in.seekg(0).read(bytes.data(), size)) return std::nullopt;
  return bytes;
}

}  // namespace semhost
