/*
 * Sorts what lies at a path into a PathKind from one file status query and words the result for
 * messages. requireRegularFile builds on both steps: it asks pathKind, returns quietly for a
 * regular file and otherwise throws a UserError whose text fits the kind.
 */
#include "host/common/path_kind.h"

#include <filesystem>

#include "host/common/user_error.h"

namespace semhost {

namespace fs = std::filesystem;

PathKind pathKind(const std::string& path) {
  std::error_code error;
  switch (fs::status(path, error).type()) {
    case fs::file_type::not_found: return PathKind::Absent;
    case fs::file_type::regular: return PathKind::Regular;
    case fs::file_type::directory: return PathKind::Folder;
    case fs::file_type::character: return PathKind::CharacterDevice;
    case fs::file_type::fifo: return PathKind::Fifo;
    case fs::file_type::block: return PathKind::BlockDevice;
    // A query that failed for a reason other than a missing path lands here with `error` set and
    // counts as Absent; a socket gives no error and becomes Other.
    default: return error ? PathKind::Absent : PathKind::Other;
  }
}

const char* kindName(PathKind kind) {
  switch (kind) {
    case PathKind::Absent: return "nothing";
    case PathKind::Regular: return "a regular file";
    case PathKind::Folder: return "a folder";
    case PathKind::CharacterDevice: return "a character device";
    case PathKind::Fifo: return "a FIFO";
    case PathKind::BlockDevice: return "a block device";
    case PathKind::Other: return "a socket or other special file";
  }
  return "";
}

void requireRegularFile(const std::string& path) {
  const PathKind kind = pathKind(path);
  if (kind == PathKind::Regular) return;
  if (kind == PathKind::Absent) throw UserError(path + " does not exist");
  if (kind == PathKind::Folder) throw UserError(path + " is a folder");
  throw UserError(path + " is not a regular file (it is " + kindName(kind) + ")");
}

}  // namespace semhost
