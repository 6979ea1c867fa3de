// Module files are checked before they are loaded: their kind read from the headers, every
// loaded part inside the file, and a user told which semhost loads a module of another kind.
#include <gtest/gtest.h>

#include <fstream>

#include "host/loading/module_file.h"
#include "host/loading/module_library.h"
#include "tests/host/loading/module_file_stubs.h"
#include "tests/scratch_directory.h"

namespace {

using semhost::checkModuleBytes;

// The rows sit on the edges of the bounds check. The ELF stubs load their segment from byte 4096
// of an 8192-byte file, so a size of 0x1000 ends exactly at the end and passes, while 0x1001 is
// one byte too many. The PE section starts at byte 1024 of 1536, so 0x200 fits and 0x201 does not.
// With a size of ~0ull, offset plus size wraps round to 4095, which a check that simply adds the
// two would accept.
TEST(ModuleFile, KindsAndStructureFromTheHeaders) {
  const struct {
    const char* what;
    Bytes bytes;
    const char* kindOrProblem;
  } cases[] = {
      {"64-bit ELF", elf(true, 62, 0x800, 0x2000), "64-bit Linux (ELF, x86-64)"},
      {"32-bit ELF", elf(false, 3, 0x1000, 0x2000), "32-bit Linux (ELF, i386)"},
      {"ARM ELF", elf(false, 40, 0x10, 0x2000), "32-bit Linux (ELF, machine 40)"},
      {"32-bit DLL", pe(false, 0x14C, 0x200, 0x600), "32-bit Windows (PE, i386)"},
      {"64-bit DLL", pe(true, 0x8664, 0x200, 0x600), "64-bit Windows (PE, x86-64)"},
      {"segment past the end", elf(true, 62, 0x1001, 0x2000),
       "loaded segment 0 (4097 bytes from byte 4096) lies past the end of the file (8192 bytes)"},
      {"segment size wraps", elf(true, 62, ~0ull, 0x2000), "lies past the end of the file"},
      {"section past the end", pe(false, 0x14C, 0x201, 0x600),
       "section 0 (513 bytes from byte 1024)"},
      {"cut in the header", elf(true, 62, 0x10, 40), "its ELF header is cut short"},
      {"cut in the program headers", elf(true, 62, 0x10, 100), "program header table lies past"},
      {"cut in the PE header", pe(false, 0x14C, 0x200, 0x90), "its PE header is cut short"},
      {"empty", {}, "too short to be a module"},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}, "neither ELF nor PE"},
  };
  for (const auto& c : cases) {
    // The empty row passes a size of 0, for which data() may be null, so the size has to be tested
    // before a byte is read.
    const auto check = checkModuleBytes(c.bytes.data(), c.bytes.size());
    // A check that yields no kind explains itself in problem, so one expected text per row serves
    // accepted and refused files alike.
    const std::string said = check.kind ? check.kind->describe() : check.problem;
    EXPECT_NE(said.find(c.kindOrProblem), std::string::npos) << c.what << ": " << said;
  }
  Bytes program = pe(false, 0x14C, 0x200, 0x600);
  // Overwrites the 16-bit characteristics field of the PE header with a value that lacks the DLL
  // bit (0x2000); the rest stays as in the accepted 32-bit DLL row.
  put(program, 0x96, 0x0102, 2);
  EXPECT_EQ(checkModuleBytes(program.data(), program.size()).problem,
            "it is a Windows program, not a DLL");
}

// Loading refuses before the system's loader sees the file, naming the build that fits.
TEST(ModuleFile, LoadingAModuleOfAnotherKindNamesTheSemhostForIt) {
  ScratchDirectory dir;
  const struct {
    const char* name;
    Bytes bytes;
    const char* said;
  } cases[] = {
      {"linux32.sem", elf(false, 3, 0x10, 0x2000), "build/linux-x86/host/semhost"},
      {"linux64.sem", elf(true, 62, 0x10, 0x2000), "build/native/host/semhost"},
      {"windows32.sem", pe(false, 0x14C, 0x200, 0x600), "build/windows-x86/host/semhost.exe"},
      {"arm.sem", elf(false, 40, 0x10, 0x2000), "no semhost build loads it"},
  };
  for (const auto& c : cases) {
    const auto kind = checkModuleBytes(c.bytes.data(), c.bytes.size()).kind;
    ASSERT_TRUE(kind) << c.name;
    // A stub of this build's own kind would pass the kind check and go on to the system's loader,
    // so its row is skipped.
    if (*kind == semhost::thisBuildsKind()) continue;
    dir.write(c.name, std::string(c.bytes.begin(), c.bytes.end()));
    std::string error;
    EXPECT_EQ(semhost::ModuleLibrary::load(dir.file(c.name).string(), error), nullptr);
    EXPECT_NE(error.find(c.said), std::string::npos) << error;
    // The message has to name both sides: the build that fits the module and the kind this one
    // loads.
    EXPECT_NE(error.find("this semhost loads " + semhost::thisBuildsKind().describe()),
              std::string::npos)
        << error;
  }
}

TEST(ModuleFile, TheBuiltModuleIsOfThisBuildsKind) {
  const auto check = semhost::checkModuleFile(VORNEL_MODULE_PATH);
  ASSERT_TRUE(check.kind) << check.problem;
  EXPECT_EQ(*check.kind, semhost::thisBuildsKind());
}

}  // namespace
