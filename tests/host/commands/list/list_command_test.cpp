// semhost list: every file of a folder in name order, modules of this build loaded and named,
// modules of the other builds known by their headers alone, other files named with the reason.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <sstream>

#include "host/commands/list/list_command.h"
#include "host/commands/list/module_folder.h"
#include "host/common/user_error.h"
#include "tests/host/loading/module_file_stubs.h"
#include "tests/scratch_directory.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#endif

namespace {

namespace fs = std::filesystem;

struct Row {
  std::string file;
  std::string kind;     // the build read from the headers, "" for no module
  bool loaded;          // by this semhost, and described
  std::string problem;  // a part of the reason, "" for none
};

// A folder with the built module, a header-only stub of each other build, a module of this build
// without the exports, a module cut short, a text file, on POSIX systems a FIFO (never opened:
// that would block) and a dangling link, and a subfolder holding a module, which is not entered.
// Answers what the listing must say, in name order.
std::vector<Row> makeFolder(const ScratchDirectory& dir) {
  const std::string own = semhost::thisBuildsKind().describe();
  std::vector<Row> rows = {
      {"Module.sem", own, true, ""},
      {"NoExports.sem", own, false,
       "it is not a module: it lacks getModuleProperties or makeModule"},
      {"cut.sem", "", false, "it is cut short or damaged"},
      {"notes.txt", "", false, "it is no module library (neither ELF nor PE)"},
  };
  fs::copy_file(VORNEL_MODULE_PATH, dir.file("Module.sem"));
  fs::copy_file(VORNEL_NO_EXPORTS_PATH, dir.file("NoExports.sem"));
  fs::copy_file(VORNEL_MODULE_PATH, dir.file("cut.sem"));
  fs::resize_file(dir.file("cut.sem"), 20000);
  dir.write("notes.txt", "hello\n");
  fs::create_directory(dir.file("sub"));
  fs::copy_file(VORNEL_MODULE_PATH, dir.file("sub") / "Module.sem");
  const struct {
    const char* file;
    Bytes bytes;
    const char* kind;
  } stubs[] = {
      {"linux-x86.sem", elf(false, 3, 0x10, 0x2000), "32-bit Linux (ELF, i386)"},
      {"native.sem", elf(true, 62, 0x10, 0x2000), "64-bit Linux (ELF, x86-64)"},
      {"windows-x86.sem", pe(false, 0x14C, 0x200, 0x600), "32-bit Windows (PE, i386)"},
  };
  for (const auto& stub : stubs) {
    if (stub.kind == own) continue;
    dir.write(stub.file, std::string(stub.bytes.begin(), stub.bytes.end()));
    rows.push_back({stub.file, stub.kind, false, ""});
  }
#if !defined(_WIN32)
  EXPECT_EQ(mkfifo(dir.file("fifo").c_str(), 0600), 0);
  fs::create_symlink(dir.file("gone"), dir.file("gone.link"));
  rows.push_back({"fifo", "", false, "it is not a regular file (it is a FIFO)"});
  rows.push_back({"gone.link", "", false, "it is a link to nothing"});
#endif
  std::sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) { return a.file < b.file; });
  return rows;
}

TEST(ListFolder, EveryFileInNameOrderWithItsBuildOrTheReason) {
  ScratchDirectory dir;
  const std::vector<Row> expected = makeFolder(dir);
  const auto listed = semhost::listModuleFolder(dir.path());
  ASSERT_EQ(listed.size(), expected.size());
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const auto& got = listed[i];
    const auto& want = expected[i];
    EXPECT_EQ(got.file, want.file);
    EXPECT_EQ(got.kind ? got.kind->describe() : "", want.kind) << want.file;
    EXPECT_EQ(got.loaded, want.loaded) << want.file;
    EXPECT_EQ(got.problem.empty(), want.problem.empty()) << want.file << ": " << got.problem;
    EXPECT_NE(got.problem.find(want.problem), std::string::npos)
        << want.file << ": " << got.problem;
  }
  const auto module = std::find_if(listed.begin(), listed.end(),
                                   [](const auto& f) { return f.file == "Module.sem"; });
  ASSERT_EQ(module->types.size(), 1u);
  EXPECT_EQ(module->types[0].name, "RB_Vornel2");
  EXPECT_EQ(module->types[0].identifier, "RB_Vornel2 2.3+");
  EXPECT_EQ(module->types[0].version, 2230);
}

// The table has a header and one line per file, starting with its name; the JSON object lists
// the same files with the fields its header documents, and the build that loads each stub.
TEST(ListFolder, TableAndJson) {
  ScratchDirectory dir;
  const std::vector<Row> expected = makeFolder(dir);
  std::ostringstream text;
  semhost::runList(dir.path(), semhost::ListFormat::Text, text);
  std::istringstream lines(text.str());
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line.rfind("File ", 0), 0u) << line;
  for (const auto& row : expected) {
    ASSERT_TRUE(std::getline(lines, line)) << row.file;
    EXPECT_EQ(line.rfind(row.file + " ", 0), 0u) << line;
    const std::string said = row.kind.empty() ? "not a module: " + row.problem : row.kind;
    EXPECT_NE(line.find(said), std::string::npos) << line;
    if (row.file == "Module.sem") {
      EXPECT_NE(line.find("RB_Vornel2 2.3+  2230"), std::string::npos) << line;
    }
  }
  EXPECT_FALSE(std::getline(lines, line)) << line;

  std::ostringstream json;
  semhost::runList(dir.path(), semhost::ListFormat::Json, json);
  const auto document = nlohmann::json::parse(json.str());
  EXPECT_EQ(document["semhost"], semhost::thisBuildsKind().describe());
  ASSERT_EQ(document["files"].size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const auto& file = document["files"][i];
    const auto& row = expected[i];
    EXPECT_EQ(file["file"], row.file);
    EXPECT_EQ(file["loaded"], row.loaded);
    EXPECT_EQ(file["build"].is_null(), row.kind.empty()) << row.file;
    if (!row.kind.empty()) {
      EXPECT_EQ(file["build"]["description"], row.kind);
    }
    EXPECT_EQ(file["version"].is_null(), !row.loaded) << row.file;
    EXPECT_EQ(file["problem"].is_null(), row.problem.empty()) << row.file;
  }
  const auto stub = std::find_if(document["files"].begin(), document["files"].end(),
                                 [](const auto& f) { return f["file"] == "windows-x86.sem"; });
  if (stub != document["files"].end()) {
    EXPECT_NE(stub->at("loadedBy").get<std::string>().find("build/windows-x86/host/semhost.exe"),
              std::string::npos);
  }
}

TEST(ListFolder, AFolderThatIsNoneIsAUserError) {
  ScratchDirectory dir;
  dir.write("file", "");
  for (const auto& path : {dir.file("gone"), dir.file("file")}) {
    EXPECT_THROW(semhost::listModuleFolder(path.string()), semhost::UserError) << path;
  }
}

}  // namespace
