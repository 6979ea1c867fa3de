#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace semhost {

// What a module file was built for, read from its headers without loading it.
struct ModuleFileKind {
  enum class Format { Elf, Pe };
  Format format = Format::Elf;
  int bits = 0;               // 32 or 64
  std::uint16_t machine = 0;  // the header's machine code
  bool littleEndian = true;

  bool operator==(const ModuleFileKind&) const = default;
  // E.g. "32-bit Windows (PE, i386)".
  std::string describe() const;
};

// The kind of module this semhost loads: its own width and format.
ModuleFileKind thisBuildsKind();

// Which semhost build loads modules of `kind`, as advice for the user ("" when none does).
std::string semhostFor(const ModuleFileKind& kind);

// The result of reading a module file's headers: its kind, or a problem in one line (not a
// module file, or a structure the loader would trip over, such as a loaded segment that lies
// past the end of the file: mapping it would fault on first touch).
struct ModuleFileCheck {
  std::optional<ModuleFileKind> kind;
  std::string problem;  // "" when kind is set
};

// Checks the structure of a module file held in memory: ELF (a shared object whose program
// headers, and every loaded segment, lie inside the file) or PE (a DLL whose section table, and
// every section's data, lie inside the file).
ModuleFileCheck checkModuleBytes(const unsigned char* bytes, std::size_t size);

// The same for a file on disk; reads only the headers. The problem names no path.
ModuleFileCheck checkModuleFile(const std::string& path);

}  // namespace semhost
