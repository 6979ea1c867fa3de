// Outputs written whole or not at all: the old file stays until the new one is complete, paths
// are checked together, links and streams are written through.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/common/output_file.h"
#include "host/common/temp_directory.h"
#include "host/common/user_error.h"

namespace {

TEST(OutputFile, ReplacesWholeOrLeavesTheOldFile) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/out.wav";
  semhost::refuseToOverwrite(path, false);
  semhost::writeFileAtomically(path, "first");
  EXPECT_THROW(semhost::refuseToOverwrite(path, false), semhost::UserError);
  semhost::refuseToOverwrite(path, true);
  semhost::writeFileAtomically(path, "second");
  EXPECT_EQ(semhost::readFile(path), "second");

  // A target that cannot be replaced (a non-empty directory) keeps it and leaves no part file.
  const std::string blocked = dir.path() + "/blocked";
  std::filesystem::create_directories(blocked + "/inside");
  EXPECT_THROW(semhost::writeFileAtomically(blocked, "third"), semhost::UserError);
  EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inside"));
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2u) << "out.wav and blocked only";
}

TEST(OutputFile, AnOutputNotCommittedLeavesNothing) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/out.csv";
  semhost::writeFileAtomically(path, "old");
  {
    semhost::OutputFile file(path);
    file.write("half of the new");
    EXPECT_TRUE(std::filesystem::exists(file.writtenPath()));
  }
  EXPECT_EQ(semhost::readFile(path), "old");
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  try {
    semhost::OutputFile missing(dir.path() + "/no/such/dir/out.wav");
    ADD_FAILURE();
  } catch (const semhost::UserError& e) {
    EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos)
        << e.what();
  }
}

TEST(OutputFile, OutputPathsAreCheckedTogether) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string module = dir.path() + "/Module.sem", wav = dir.path() + "/out.wav";
  semhost::writeFileAtomically(module, "module");
  const struct {
    std::vector<std::string> outputs;
    bool force;
    const char* error;  // "" for none
  } cases[] = {
      {{wav, dir.path() + "/out.svg"}, false, ""},
      {{wav, dir.path() + "/./out.wav"}, false, "two outputs are the same file"},
      {{wav, dir.path() + "/sub/../out.wav"}, true, "two outputs are the same file"},
      {{module}, true, "which the run reads"},
      {{dir.path() + "/x/../Module.sem"}, true, "which the run reads"},
      {{module}, false, "which the run reads"},
  };
  std::filesystem::create_directory(dir.path() + "/sub");
  for (const auto& c : cases) {
    std::string error;
    try {
      semhost::checkOutputPaths(c.outputs, c.force, {module});
    } catch (const semhost::UserError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << c.outputs.back() << ": " << error;
    EXPECT_EQ(error.empty(), *c.error == '\0') << error;
  }
}

#if !defined(_WIN32)
TEST(OutputFile, ALinkStaysALinkAndStreamsAreWrittenDirectly) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string file = dir.path() + "/real.csv";
  const std::string link = dir.path() + "/link.csv";
  semhost::writeFileAtomically(file, "old");
  std::filesystem::create_symlink(file, link);
  EXPECT_THROW(semhost::refuseToOverwrite(link, false), semhost::UserError);
  semhost::writeFileAtomically(link, "new");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(semhost::readFile(file), "new");

  semhost::refuseToOverwrite("/dev/null", false);
  semhost::writeFileAtomically("/dev/null", "discarded");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}
#endif

}  // namespace
