#include "host/common/output_file.h"

#include <fcntl.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <random>
#include <system_error>

#include "host/common/path_kind.h"
#include "host/common/supervised_child.h"
#include "host/common/user_error.h"
#include "queue_module/data_file/temporary_name.h"

#if defined(_WIN32)
#include <io.h>
#else
#include <unistd.h>
#endif

namespace semhost {

namespace fs = std::filesystem;

namespace {

bool endsInSlash(const std::string& path) {
  return !path.empty() && (path.back() == '/' || path.back() == '\\');
}

bool isStreamKind(PathKind kind) {
  return kind == PathKind::CharacterDevice || kind == PathKind::Fifo;
}

// Where `path` leads once every link on it is followed, also a link to a file that does not exist
// yet (which the write then makes): at most kMostLinks links, as the system follows them.
fs::path followLinks(const std::string& path) {
  constexpr int kMostLinks = 40;
  fs::path at = path;
  std::error_code error;
  for (int hop = 0; hop < kMostLinks && fs::is_symlink(fs::symlink_status(at, error)); ++hop) {
    const fs::path target = fs::read_symlink(at, error);
    if (error) break;
    at = target.is_absolute() ? target : at.parent_path() / target;
  }
  return at;
}

// The file a path names once links are followed, as an absolute path, also when it does not
// exist yet: two spellings of one file compare equal.
fs::path fileOf(const std::string& path) {
  std::error_code error;
  const fs::path followed = followLinks(path);
  fs::path resolved = fs::weakly_canonical(fs::absolute(followed, error), error);
  return error ? fs::absolute(followed, error).lexically_normal() : resolved;
}

std::string reason() { return std::strerror(errno); }

void refuseUnwritableKind(const std::string& path) {
  if (endsInSlash(path)) throw UserError("the output " + path + " names a folder");
  const PathKind kind = pathKind(path);
  if (kind == PathKind::Folder) throw UserError("the output " + path + " is a folder");
  if (kind == PathKind::BlockDevice || kind == PathKind::Other) {
    throw UserError("the output " + path + " is not a regular file (it is " + kindName(kind) + ")");
  }
}

// Opens a FIFO only when a reader holds it open: with none, open would wait for one.
int openStream(const std::string& path, PathKind kind) {
#if defined(_WIN32)
  (void)kind;
  return _open(path.c_str(), _O_WRONLY | _O_BINARY);
#else
  if (kind != PathKind::Fifo) return open(path.c_str(), O_WRONLY | O_CLOEXEC);
  const int fd = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0 && errno == ENXIO) throw UserError("the output " + path + " is a FIFO with no reader");
  if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
#endif
}

// A new file of a random name in `directory`, made exclusively: an existing file or a link at
// the name is never opened. Answers the descriptor, or -1 with errno set.
int createBeside(const fs::path& directory, std::string& name) {
  std::random_device random;
  for (int attempt = 0; attempt < vornel::kNameAttempts; ++attempt) {
    unsigned char bytes[vornel::kTemporaryRandomLength];
    for (auto& byte : bytes) byte = static_cast<unsigned char>(random());
    char spelled[vornel::kTemporaryNameLength + 1];
    vornel::spellTemporaryName(bytes, spelled);
    name = (directory / spelled).string();
#if defined(_WIN32)
    const int fd = _open(name.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, 0666);
#else
    const int fd = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
#endif
    if (fd >= 0 || errno != EEXIST) return fd;
  }
  return -1;
}

#if defined(_WIN32)
std::vector<std::pair<std::string, int>> filesOpen;

void forget(const std::string& path) {
  std::erase_if(filesOpen, [&](const auto& file) { return file.first == path; });
}
#endif

}  // namespace

#if defined(_WIN32)
std::vector<std::pair<std::string, int>> openOutputs() { return filesOpen; }
#endif

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fileOf(a) == fileOf(b);
}

void refuseToOverwrite(const std::string& path, bool force) {
  std::error_code error;
  if (!force && fs::is_regular_file(path, error)) {
    throw UserError(path + " exists already; give --force to replace it");
  }
}

void checkOutputPaths(const std::vector<std::string>& outputs, bool force,
                      const std::vector<std::string>& protectedFiles) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    refuseUnwritableKind(outputs[i]);
    if (isStreamKind(pathKind(outputs[i]))) continue;
    for (const auto& file : protectedFiles) {
      if (sameFile(outputs[i], file)) {
        throw UserError("the output " + outputs[i] + " would replace " + file +
                        ", which the run reads");
      }
    }
    for (std::size_t j = 0; j < i; ++j) {
      if (sameFile(outputs[i], outputs[j])) {
        throw UserError("two outputs are the same file: " + outputs[j] + " and " + outputs[i]);
      }
    }
    refuseToOverwrite(outputs[i], force);
  }
}

OutputFile::OutputFile(const std::string& path) : path_(path) {
  refuseUnwritableKind(path);
  const PathKind kind = pathKind(path);
  int fd = -1;
#if defined(_WIN32)
  // The second semhost of a supervised child writes what the supervisor made.
  if (const std::intptr_t handed = inheritedOutput(path); handed >= 0) {
    written_ = target_ = path;
    fd = _open_osfhandle(handed, _O_WRONLY | _O_BINARY);
  } else
#endif
      if (isStreamKind(kind)) {
    written_ = target_ = path;
    fd = openStream(path, kind);
  } else {
    // A link stays a link: the file it names is the one replaced (or made).
    target_ = followLinks(path).string();
    fs::path directory = fs::path(target_).parent_path();
    if (directory.empty()) directory = ".";
    fd = createBeside(directory, written_);
    temporary_ = fd >= 0;
  }
  if (fd >= 0) {
#if defined(_WIN32)
    file_ = _fdopen(fd, "wb");
    if (file_ == nullptr) _close(fd);
#else
    file_ = fdopen(fd, "wb");
    if (file_ == nullptr) close(fd);
#endif
  }
#if defined(_WIN32)
  if (file_ != nullptr) filesOpen.emplace_back(path, _fileno(file_));
#endif
  if (file_ == nullptr) {
    const std::string why = reason();
    if (temporary_) {
      std::remove(written_.c_str());
    }
    temporary_ = false;
    throw UserError("cannot write " + path + ": " + why);
  }
}

OutputFile::~OutputFile() {
#if defined(_WIN32)
  forget(path_);
#endif
  if (file_ != nullptr) std::fclose(file_);
  if (!temporary_) return;
  std::remove(written_.c_str());
}

void OutputFile::fail(const std::string& what) {
  const std::string why = reason();
  throw UserError("cannot " + what + " " + path_ + ": " + why);
}

void OutputFile::write(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail("write");
  if (!temporary_ && std::fflush(file_) != 0) fail("write");
}

void OutputFile::flush() {
  if (std::fflush(file_) != 0) fail("write");
}

void OutputFile::commit() {
#if defined(_WIN32)
  forget(path_);
#endif
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) fail("write");
  if (!temporary_) return;
  std::error_code error;
  fs::rename(written_, target_, error);
  temporary_ = false;
  if (error) {
    std::remove(written_.c_str());
    throw UserError("cannot write " + path_ + ": " + error.message());
  }
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
  OutputFile file(path);
  file.write(bytes);
  file.commit();
}

}  // namespace semhost
