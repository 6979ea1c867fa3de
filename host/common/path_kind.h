#pragma once

#include <string>

namespace semhost {

// What is at a path once links are followed, looked at without opening it.
enum class PathKind { Absent, Regular, Folder, CharacterDevice, Fifo, BlockDevice, Other };

PathKind pathKind(const std::string& path);

// How a message names a kind: "a folder", "a FIFO", ...
const char* kindName(PathKind kind);

// Throws UserError unless a regular file is at `path` (a link to one counts): "X is a folder",
// "X is not a regular file (it is a FIFO)", "X does not exist". Asked before a file that semhost
// reads is opened, so that a FIFO or a device can never block it.
void requireRegularFile(const std::string& path);

}  // namespace semhost
