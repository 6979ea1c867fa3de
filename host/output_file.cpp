#include "host/output_file.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "host/user_error.h"

namespace semhost {

namespace fs = std::filesystem;

void refuseToOverwrite(const std::string& path, bool force) {
  std::error_code error;
  if (!force && fs::exists(path, error)) {
    throw UserError(path + " exists already; give --force to replace it");
  }
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
  const std::string temporary = path + ".semhost-partial";
  bool written = false;
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    written =
        out && out.write(bytes.data(), static_cast<std::streamsize>(bytes.size())) && out.flush();
  }
  std::error_code error;
  if (written) fs::rename(temporary, path, error);
  if (!written || error) {
    fs::remove(temporary, error);
    throw UserError("cannot write " + path);
  }
}

}  // namespace semhost
