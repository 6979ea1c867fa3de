#pragma once

#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace semhost {

// Throws UserError when `path` is an existing regular file (or a link to one) and `force` is not
// set, so that a run refuses before it does any work rather than after. Streams such as
// /dev/stdout or a pipe are not files that could be overwritten.
void refuseToOverwrite(const std::string& path, bool force);

// Checks the output paths of one run before anything runs: none may be a folder, a name ending
// in a slash or a block device, none may exist as a regular file unless `force` is set, no two
// may name the same file, and none may be one of `protectedFiles` (the module, its inputs).
// Throws UserError naming the first problem.
void checkOutputPaths(const std::vector<std::string>& outputs, bool force,
                      const std::vector<std::string>& protectedFiles);

// Whether `a` and `b` name one file, links followed, also when neither exists yet.
bool sameFile(const std::string& a, const std::string& b);

// One output being written. A regular file (new, or the target a link names) is written to a
// new file of a random name beside it, created exclusively (never through a link), which
// commit() renames into place: a reader sees the old file or the whole new one, never a part.
// A character device, or a FIFO that a reader holds open, is written directly and flushed at
// every write (a full device fails at once), and is never removed. A FIFO with no reader is
// refused, never waited for. Every failure throws UserError naming the path and the system's
// reason; until commit() the target stays as it was, and the temporary file (only ever the one
// this object created) goes with the object.
class OutputFile {
 public:
  explicit OutputFile(const std::string& path);  // creates the temporary file (or opens the stream)
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void write(const std::string& bytes);
  // Writes out what is buffered, so that another process may finish the file: throws on failure.
  void flush();
  // Closes the temporary file and renames it to the target.
  void commit();
  // The file being written: the temporary file, or the stream.
  const std::string& writtenPath() const { return written_; }

 private:
  void fail(const std::string& what);
  std::string path_;     // as the user gave it
  std::string target_;   // the file replaced (a link's target)
  std::string written_;  // the temporary file, or the stream
  bool temporary_ = false;
  std::FILE* file_ = nullptr;
};

#if defined(_WIN32)
// The output files open in this process: the path as given and the C runtime's descriptor, for
// the second semhost of a supervised child to inherit and write.
std::vector<std::pair<std::string, int>> openOutputs();
#endif

// Writes `bytes` to `path` whole, through an OutputFile.
void writeFileAtomically(const std::string& path, const std::string& bytes);

}  // namespace semhost
