/*
 * Reads the headers of an ELF or PE library, without loading it, and answers either its kind or
 * the reason it cannot be used. checkModuleBytes() and checkModuleFile() differ only in the ReadAt
 * they build; both pass it to check(), which picks the parser by the first bytes. The parsers take
 * offsets and sizes from the file itself, so they test them against its size before relying on
 * them. The machine is reported but not judged: an unknown one still passes. The kind can then be
 * described or matched to a semhost build.
 */
#include "host/loading/module_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

#include "host/common/checked_size.h"

namespace semhost {

namespace {

constexpr std::uint16_t kElfI386 = 3, kElfX8664 = 62;
constexpr std::uint16_t kPeI386 = 0x14C, kPeX8664 = 0x8664;
constexpr std::uint16_t kElfSharedObject = 3;
constexpr std::uint32_t kElfLoad = 1;
constexpr std::uint16_t kPeDll = 0x2000;

// Reads `n` bytes at `offset` into `out`; false when they are not all in the file.
using ReadAt = std::function<bool(std::uint64_t offset, std::size_t n, unsigned char* out)>;

// The fields of a header, read at given offsets in the file's byte order.
class Fields {
 public:
  Fields(const ReadAt& read, std::uint64_t fileSize, bool littleEndian)
      : read_(read), fileSize_(fileSize), little_(littleEndian) {}

  // `width` may be at most 8, the size of the buffer. The most significant byte is taken first:
  // the little-endian bytes 64 86 are read from the back and give 0x8664.
  std::optional<std::uint64_t> number(std::uint64_t offset, std::size_t width) const {
    unsigned char bytes[8];
    if (!read_(offset, width, bytes)) return std::nullopt;
    std::uint64_t value = 0;
    for (std::size_t i = 0; i < width; ++i) {
      const std::size_t at = little_ ? width - 1 - i : i;
      value = value << 8 | bytes[at];
    }
    return value;
  }
  // Whether [offset, offset + size) lies inside the file.
  bool inside(std::uint64_t offset, std::uint64_t size) const {
    // An empty range that starts exactly at the end of the file counts as inside.
    const auto end = checkedSum(offset, size);
    return end && *end <= fileSize_;
  }
  std::uint64_t fileSize() const { return fileSize_; }

 private:
  // A reference, not a copy: the function must outlive this object, so don't construct it from a
  // temporary.
  const ReadAt& read_;
  std::uint64_t fileSize_;
  bool little_;
};

// A failed check carries a text and no kind; a passed one carries the kind and an empty text. The
// texts start with "it" or "its", to follow a mention of the file.
ModuleFileCheck problem(std::string text) { return {std::nullopt, std::move(text)}; }

std::string bytes(std::uint64_t n) { return std::to_string(n) + " bytes"; }

ModuleFileCheck checkElfSegments(const Fields& f, bool wide, const ModuleFileKind& kind) {
  // The positions differ by class because address and offset fields take 8 bytes in 64-bit ELF and
  // 4 in 32-bit, which shifts all that follows them.
  const auto phoff = f.number(wide ? 32 : 28, wide ? 8 : 4);
  const auto phentsize = f.number(wide ? 54 : 42, 2);
  const auto phnum = f.number(wide ? 56 : 44, 2);
  if (!phoff || !phentsize || !phnum) return problem("its ELF header is cut short");
  // The size of one program header in each class. Larger entries are accepted, since the loop
  // steps by the size the file states.
  const std::uint64_t entry = wide ? 56 : 32;
  if (*phnum == 0) return problem("it has no program headers: nothing to load");
  if (*phentsize < entry)
    return problem("its program headers are " + bytes(*phentsize) + " each, too small");
  // Once the whole table is known to lie in the file, the entry positions computed in the loop can
  // neither overflow nor leave it.
  const auto table = checkedProduct({*phnum, *phentsize});
  if (!table || !f.inside(*phoff, *table)) {
    return problem("its program header table lies past the end of the file (" +
                   bytes(f.fileSize()) + ")");
  }
  int loads = 0;
  for (std::uint64_t i = 0; i < *phnum; ++i) {
    const std::uint64_t at = *phoff + i * *phentsize;
    const auto type = f.number(at, 4);
    const auto offset = f.number(at + (wide ? 8 : 4), wide ? 8 : 4);
    // This is the segment's size in the file, not in memory, so a zero-filled tail that exists
    // only in memory does not make a file look cut short.
    const auto size = f.number(at + (wide ? 32 : 16), wide ? 8 : 4);
    if (!type || !offset || !size) return problem("its program header table is cut short");
    if (*type != kElfLoad) continue;
    ++loads;
    if (!f.inside(*offset, *size)) {
      return problem("it is cut short or damaged: loaded segment " + std::to_string(i) + " (" +
                     bytes(*size) + " from byte " + std::to_string(*offset) +
                     ") lies past the end of the file (" + bytes(f.fileSize()) + ")");
    }
  }
  if (loads == 0) return problem("it has no loaded segments");
  return {kind, ""};
}

ModuleFileCheck checkElf(const ReadAt& read, std::uint64_t size) {
  unsigned char ident[16];
  if (!read(0, sizeof ident, ident)) return problem("its ELF header is cut short");
  // Byte 4 is the class (1 for 32 bits, 2 for 64) and byte 5 the byte order (1 for little-endian,
  // 2 for big). Both must be known before any wider field can be read.
  if (ident[4] != 1 && ident[4] != 2)
    return problem("its ELF class " + std::to_string(ident[4]) + " is neither 32 nor 64 bits");
  if (ident[5] != 1 && ident[5] != 2)
    return problem("its ELF byte order " + std::to_string(ident[5]) + " is unknown");
  const bool wide = ident[4] == 2;
  const Fields f(read, size, ident[5] == 1);
  const auto type = f.number(16, 2);
  const auto machine = f.number(18, 2);
  if (!type || !machine) return problem("its ELF header is cut short");
  ModuleFileKind kind{ModuleFileKind::Format::Elf, wide ? 64 : 32,
                      static_cast<std::uint16_t>(*machine), ident[5] == 1};
  if (*type != kElfSharedObject) {
    return problem("it is an ELF file but no shared library (ELF type " + std::to_string(*type) +
                   ")");
  }
  return checkElfSegments(f, wide, kind);
}

ModuleFileCheck checkPe(const ReadAt& read, std::uint64_t size) {
  const Fields f(read, size, true);
  // The DOS header keeps the position of the PE header at 0x3C. PE fields are little-endian, hence
  // the fixed order above.
  const auto peAt = f.number(0x3C, 4);
  if (!peAt) return problem("its DOS header is cut short");
  unsigned char signature[4];
  if (!read(*peAt, 4, signature) || std::memcmp(signature, "PE\0\0", 4) != 0) {
    return problem("it starts like a Windows program (MZ) but has no PE header");
  }
  // After the 4-byte signature come a 20-byte file header, the optional header and the section
  // table. With the signature at 0x80, coff is 0x84 and the magic is at 0x98; an optional header
  // of 0xF0 bytes puts the table at 0x188.
  const std::uint64_t coff = *peAt + 4;
  const auto machine = f.number(coff, 2);
  const auto sections = f.number(coff + 2, 2);
  const auto optionalSize = f.number(coff + 16, 2);
  const auto characteristics = f.number(coff + 18, 2);
  const auto magic = f.number(coff + 20, 2);
  if (!machine || !sections || !optionalSize || !characteristics || !magic) {
    return problem("its PE header is cut short");
  }
  // 0x10B marks a 32-bit image and 0x20B a 64-bit one. The bits of the kind come from here, not
  // from the machine number.
  if (*magic != 0x10B && *magic != 0x20B)
    return problem("its PE optional header is of no known kind");
  ModuleFileKind kind{ModuleFileKind::Format::Pe, *magic == 0x20B ? 64 : 32,
                      static_cast<std::uint16_t>(*machine), true};
  if ((*characteristics & kPeDll) == 0) return problem("it is a Windows program, not a DLL");
  const std::uint64_t table = coff + 20 + *optionalSize;
  // Each section header takes 40 bytes. The count has 16 bits and the position comes from 32-bit
  // and smaller fields, so nothing here overflows 64 bits.
  if (!f.inside(table, *sections * 40)) {
    return problem("its section table lies past the end of the file (" + bytes(size) + ")");
  }
  for (std::uint64_t i = 0; i < *sections; ++i) {
    const auto rawSize = f.number(table + i * 40 + 16, 4);
    const auto rawAt = f.number(table + i * 40 + 20, 4);
    if (!rawSize || !rawAt) return problem("its section table is cut short");
    // A section without bytes in the file, such as uninitialised data, is skipped, as its file
    // position means nothing.
    if (*rawSize != 0 && !f.inside(*rawAt, *rawSize)) {
      return problem("it is cut short or damaged: section " + std::to_string(i) + " (" +
                     bytes(*rawSize) + " from byte " + std::to_string(*rawAt) +
                     ") lies past the end of the file (" + bytes(size) + ")");
    }
  }
  return {kind, ""};
}

ModuleFileCheck check(const ReadAt& read, std::uint64_t size) {
  unsigned char magic[4];
  if (!read(0, 4, magic)) return problem("it is too short to be a module (" + bytes(size) + ")");
  // The literal is split because a hexadecimal escape takes every hex digit that follows: in one
  // piece, the E of ELF would join the 7F.
  if (std::memcmp(magic,
                  "\x7F"
                  "ELF",
                  4) == 0)
    return checkElf(read, size);
  if (magic[0] == 'M' && magic[1] == 'Z') return checkPe(read, size);
  return problem("it is no module library (neither ELF nor PE)");
}

// The two formats number machines differently, so the format decides which constants apply. Any
// other machine is shown by its number, as "machine 40".
std::string machineName(const ModuleFileKind& kind) {
  const bool elf = kind.format == ModuleFileKind::Format::Elf;
  if (kind.machine == (elf ? kElfI386 : kPeI386)) return "i386";
  if (kind.machine == (elf ? kElfX8664 : kPeX8664)) return "x86-64";
  return "machine " + std::to_string(kind.machine);
}

}  // namespace

// Gives, for example, "64-bit Linux (ELF, x86-64)".
std::string ModuleFileKind::describe() const {
  const bool elf = format == Format::Elf;
  std::string text = std::to_string(bits) + "-bit " + (elf ? "Linux" : "Windows") + " (" +
                     (elf ? "ELF" : "PE") + ", " + machineName(*this);
  if (!littleEndian) text += ", big-endian";
  return text + ")";
}

// Goes by the pointer size of this build, not by the system it runs on: a 32-bit semhost answers
// 32 bits on a 64-bit system too.
ModuleFileKind thisBuildsKind() {
#if defined(_WIN32)
  constexpr auto format = ModuleFileKind::Format::Pe;
  constexpr std::uint16_t machine = sizeof(void*) == 8 ? kPeX8664 : kPeI386;
#else
  constexpr auto format = ModuleFileKind::Format::Elf;
  constexpr std::uint16_t machine = sizeof(void*) == 8 ? kElfX8664 : kElfI386;
#endif
  return {format, static_cast<int>(sizeof(void*) * 8), machine, true};
}

// Empty for a kind outside these three, such as a 64-bit Windows library, so callers must be ready
// to have no build to name.
std::string semhostFor(const ModuleFileKind& kind) {
  const ModuleFileKind linux64{ModuleFileKind::Format::Elf, 64, kElfX8664, true};
  const ModuleFileKind linux32{ModuleFileKind::Format::Elf, 32, kElfI386, true};
  const ModuleFileKind windows32{ModuleFileKind::Format::Pe, 32, kPeI386, true};
  if (kind == linux64) return "the native build's semhost (build/native/host/semhost)";
  if (kind == linux32) return "the linux-x86 build's semhost (build/linux-x86/host/semhost)";
  if (kind == windows32) {
    return "the windows-x86 build's semhost (build/windows-x86/host/semhost.exe, under wine)";
  }
  return "";
}

ModuleFileCheck checkModuleBytes(const unsigned char* bytes, std::size_t size) {
  const ReadAt read = [&](std::uint64_t offset, std::size_t n, unsigned char* out) {
    const auto end = checkedSum(offset, n);
    // Tested before the copy, so a failed read leaves `out` untouched.
    if (!end || *end > size) return false;
    std::memcpy(out, bytes + offset, n);
    return true;
  };
  return check(read, size);
}

ModuleFileCheck checkModuleFile(const std::string& path) {
  // The pointer closes the file on every return below.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                       &std::fclose);
  if (file == nullptr) return problem(std::string("it cannot be opened: ") + std::strerror(errno));
#if defined(_WIN32)
  using Offset = long long;
  const auto seekTo = [&](Offset at, int whence) { return _fseeki64(file.get(), at, whence) == 0; };
  const auto tell = [&] { return _ftelli64(file.get()); };
#else
  using Offset = off_t;
  const auto seekTo = [&](Offset at, int whence) { return fseeko(file.get(), at, whence) == 0; };
  const auto tell = [&] { return ftello(file.get()); };
#endif
  const auto seek = [&](std::uint64_t offset, int whence) {
    // The seek functions take a signed offset; a larger value would turn negative in the cast.
    if (offset > static_cast<std::uint64_t>(std::numeric_limits<Offset>::max())) return false;
    return seekTo(static_cast<Offset>(offset), whence);
  };
  // A failed seek and a failed tell both end as a negative size, which is refused before the
  // conversion to unsigned.
  const Offset end = seek(0, SEEK_END) ? tell() : -1;
  if (end < 0) return problem("its size cannot be read (it is no regular file)");
  const auto size = static_cast<std::uint64_t>(end);
  const ReadAt read = [&](std::uint64_t offset, std::size_t n, unsigned char* out) {
    const auto end = checkedSum(offset, n);
    // Seeking past the end can succeed, so the range is tested first. Each read seeks anew because
    // the parsers jump about, and a short fread counts as failure.
    return end && *end <= size && seek(offset, SEEK_SET) && std::fread(out, 1, n, file.get()) == n;
  };
  return check(read, size);
}

}  // namespace semhost
