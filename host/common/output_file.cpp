#include "host/common/output_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "host/common/user_error.h"

namespace semhost {

namespace fs = std::filesystem;

namespace {

bool isStream(const fs::file_status& status) {
  return fs::exists(status) && !fs::is_regular_file(status) && !fs::is_directory(status);
}

bool isStreamPath(const std::string& path) {
  std::error_code absent;  // a path that does not exist yet is a new regular file
  return isStream(fs::status(path, absent));
}

// The file a path names once links are followed, as an absolute path, also when it does not
// exist yet: two spellings of one file compare equal.
fs::path fileOf(const std::string& path) {
  std::error_code error;
  fs::path resolved = fs::weakly_canonical(fs::absolute(path, error), error);
  return error ? fs::absolute(path, error).lexically_normal() : resolved;
}

bool sameFile(const std::string& a, const std::string& b) {
  std::error_code error;
  if (fs::equivalent(a, b, error)) return true;
  return fileOf(a) == fileOf(b);
}

std::string reason() { return std::strerror(errno); }

}  // namespace

void refuseToOverwrite(const std::string& path, bool force) {
  std::error_code error;
  if (!force && fs::is_regular_file(path, error)) {
    throw UserError(path + " exists already; give --force to replace it");
  }
}

void checkOutputPaths(const std::vector<std::string>& outputs, bool force,
                      const std::vector<std::string>& protectedFiles) {
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    if (isStreamPath(outputs[i])) continue;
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
  if (isStreamPath(path)) {
    written_ = target_ = path;
  } else {
    // A link stays a link: the file it names is the one replaced.
    std::error_code absent, error;
    const bool link = fs::is_symlink(fs::symlink_status(path, absent));
    target_ = link ? fs::weakly_canonical(path, error).string() : path;
    if (error) throw UserError("cannot write " + path + ": " + error.message());
    written_ = target_ + ".semhost-partial";
    temporary_ = true;
  }
  file_ = std::fopen(written_.c_str(), "wb");
  if (file_ == nullptr) {
    const std::string why = reason();
    temporary_ = false;  // nothing was made
    throw UserError("cannot write " + path + ": " + why);
  }
}

OutputFile::~OutputFile() {
  if (file_ != nullptr) std::fclose(file_);
  if (temporary_) std::remove(written_.c_str());
}

void OutputFile::fail(const std::string& what) {
  const std::string why = reason();
  throw UserError("cannot " + what + " " + path_ + ": " + why);
}

void OutputFile::write(const std::string& bytes) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) fail("write");
}

void OutputFile::commit() {
  const bool flushed = std::fflush(file_) == 0;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) fail("write");
  if (!temporary_) return;
  std::error_code error;
  fs::rename(written_, target_, error);
  if (error) throw UserError("cannot write " + path_ + ": " + error.message());
  temporary_ = false;
}

void writeFileAtomically(const std::string& path, const std::string& bytes) {
  OutputFile file(path);
  file.write(bytes);
  file.commit();
}

}  // namespace semhost
