// Module-file structure: the bytes are a module file. The header reader must stay inside them
// (read from a buffer of exactly their size, for AddressSanitizer) and give a kind or a problem;
// a kind only when every loaded part lies inside the bytes. The same bytes as a file on disk
// must give the same answer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/loading/module_file.h"

namespace {

using fuzz::check;

std::string answer(const semhost::ModuleFileCheck& c) {
  return c.kind ? "kind " + c.kind->describe() : "problem " + c.problem;
}

std::string scratchFile() {
  const char* directory = std::getenv("TMPDIR");
  return std::string(directory != nullptr ? directory : "/tmp") + "/module-file-fuzz.sem";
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
  return 0;
}
