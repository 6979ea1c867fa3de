// Module-file structure: the bytes are a module file. The header reader must stay inside them
// (read from a buffer of exactly their size, for AddressSanitizer) and give a kind or a problem;
// a kind only when every loaded part lies inside the bytes. The same bytes as a file on disk
// must give the same answer. Bytes that pass the check for this build's kind are then loaded as
// semhost loads a module: in a supervised child, here working in a scratch folder and limited in
// file size, memory and CPU time. Whatever the system loader does there, this process must
// survive it and get an end that semhost reports in one line.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "fuzz/fuzz_check.h"
#include "host/common/supervised_child.h"
#include "host/common/temp_directory.h"
#include "host/loading/module_file.h"
#include "host/loading/module_library.h"

namespace {

using fuzz::check;

std::string answer(const semhost::ModuleFileCheck& c) {
  return c.kind ? "kind " + c.kind->describe() : "problem " + c.problem;
}

std::string scratchFile() {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory != nullptr ? directory : "/tmp") + "/module-file-fuzz.sem";
}

// The limits of the child that loads the bytes: files of at most 1 MiB, 512 MiB of address space
// beyond what it holds at the fork (the sanitizers reserve much), 2 s of CPU time.
void limitChild() {
  const rlimit fileSize{1 << 20, 1 << 20};
  setrlimit(RLIMIT_FSIZE, &fileSize);
  const rlimit cpu{2, 2};
  setrlimit(RLIMIT_CPU, &cpu);
  long pages = 0;
  if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1) pages = 0;
    std::fclose(statm);
  }
  const rlim_t most =
      static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (rlim_t{512} << 20);
  const rlimit memory{most, most};
  setrlimit(RLIMIT_AS, &memory);
}

void loadInChild(const std::string& path) {
  static const semhost::TempDirectory scratch("module-file-fuzz-");
  semhost::ChildLimits limits;
  limits.totalMs = 5000;
  const semhost::ChildEnd end = semhost::superviseChild(
      [&](int) {
        limitChild();
        if (chdir(scratch.path().c_str()) != 0) return 1;
        std::string error;
        return semhost::ModuleLibrary::load(path, error) != nullptr ? 0 : 2;
      },
      limits);
  check(end.how != semhost::ChildEnd::How::Interrupted, "no interrupt");
  check(end.loader.find('\n') == std::string::npos && end.loader.size() <= 80,
        "the loader's words fit semhost's one line");
  scratch.empty();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::uint8_t> bytes(data, data + size);  // exactly sized
  const semhost::ModuleFileCheck inMemory = semhost::checkModuleBytes(bytes.data(), bytes.size());
  check(inMemory.kind.has_value() == inMemory.problem.empty(), "a kind or a problem, not both");
  check(!inMemory.kind || inMemory.kind->bits == 32 || inMemory.kind->bits == 64, "32 or 64 bits");

  static const std::string path = scratchFile();
  std::FILE* file = std::fopen(path.c_str(), "wb");
  check(file != nullptr, "the scratch file opens");
  check(std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size(),
        "the scratch file is written");
  std::fclose(file);
  check(answer(semhost::checkModuleFile(path)) == answer(inMemory),
        "the file gives the same answer");
  if (inMemory.kind && *inMemory.kind == semhost::thisBuildsKind()) loadInChild(path);
  return 0;
}
