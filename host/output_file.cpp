/*
 * Guards existing files and writes new contents so that a half-written regular file does not
 * appear under its final name. writeFileAtomically replaces an existing file without asking, so
 * refuseToOverwrite has to be called first where that matters.
 */
#include "host/output_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/user_error.h"

namespace semhost {

namespace fs = std::filesystem;

namespace {

bool writeAll(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  // Flushing brings out a full disk while it can still be reported; the stream closes on return,
  // before any rename.
  return out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
}

bool isStream(const fs::file_status& status) {
  return fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

}  // namespace

void refuseToOverwrite(const std::string& path, bool force) {
  std::error_code error;
  if (!force && fs::is_regular_file(path, error)) {
    throw UserError(path + " exists already; give --force to replace it");
  }
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
  std::error_code absent;  // a path that does not exist yet is a new regular file
  if (isStream(fs::status(path, absent))) {
    if (!writeAll(path, bytes)) throw UserError("cannot write " + path);
    return;
  }
  // A link stays a link: the file it names is the one replaced.
  std::error_code error;
  const fs::path target = fs::is_symlink(fs::symlink_status(path, absent))
                              ? fs::canonical(path, error)
                              : fs::path(path);
  fs::path temporary = target;
  temporary += ".semhost-partial";
  const bool written = !error && writeAll(temporary, bytes);
  if (written) fs::rename(temporary, target, error);
  if (!written || error) {
    // This overwrites error, which is no longer needed: the message names the path alone.
    fs::remove(temporary, error);
    throw UserError("cannot write " + path);
  }
}

}  // namespace semhost
