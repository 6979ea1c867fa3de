// Outputs written whole or not at all: the old file stays until the new one is complete, paths
// are checked together, links and streams are written through.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>
#endif

#include <filesystem>
#include <string>

#include "host/common/output_file.h"
#include "host/common/path_kind.h"
#include "host/common/temp_directory.h"
#include "host/common/user_error.h"

namespace {

// Files are written through writeFileAtomically or an OutputFile, and then the target and its
// directory are examined for what was left behind. An OutputFile on a regular path writes to a
// temporary file beside the target, and its destructor discards that file if nothing committed it.
// FIFOs and devices take the bytes directly, with no such step. Each test works in its own
// TempDirectory, so counting directory entries is enough to reveal a leftover.
TEST(OutputFile, ReplacesWholeOrLeavesTheOldFile) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/out.wav";
  // Nothing exists at the path yet, so this must return quietly even without force; a throw here
  // would fail the test.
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
  // A temporary file left by the failed write would show up as a third entry.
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
    // The inner scope ends without a commit, so the destructor has run before the old content and
    // the directory are checked.
    semhost::OutputFile file(path);
    file.write("half of the new");
    EXPECT_TRUE(std::filesystem::exists(file.writtenPath()));
  }
  EXPECT_EQ(semhost::readFile(path), "old");
  // A default-constructed directory_iterator is the end iterator, so the distance is the number of
  // entries: out.csv alone.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 1);
  try {
    // The temporary file goes beside the target, so a missing parent folder is reported on
    // construction, before anything is written.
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
  // "sub" exists while "x" is never made, so a path through ".." must be recognised whether or not
  // the folder before it is there.
  std::filesystem::create_directory(dir.path() + "/sub");
  for (const auto& c : cases) {
    std::string error;
    try {
      semhost::checkOutputPaths(c.outputs, c.force, {module});
    } catch (const semhost::UserError& e) {
      error = e.what();
    }
    EXPECT_NE(error.find(c.error), std::string::npos) << c.outputs.back() << ": " << error;
    // Searching for "" succeeds in any string, so the line above proves nothing for the row that
    // expects no error. This one requires an error exactly when the row names one.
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
  // The link counts as an existing output because the file it points to exists.
  EXPECT_THROW(semhost::refuseToOverwrite(link, false), semhost::UserError);
  // Renaming a new file over the link itself would leave a regular file there and real.csv
  // unchanged, which the next two checks rule out.
  semhost::writeFileAtomically(link, "new");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(semhost::readFile(file), "new");

  // The device exists, yet it is accepted without force: writing to it replaces no stored content.
  semhost::refuseToOverwrite("/dev/null", false);
  semhost::writeFileAtomically("/dev/null", "discarded");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));

  // A link to a file not made yet: the write makes the file the link names.
  const std::string dangling = dir.path() + "/dangling.csv";
  // A relative link target is resolved from the folder that holds the link, not the working
  // directory, so the file must appear in dir.
  std::filesystem::create_symlink("made.csv", dangling);
  semhost::writeFileAtomically(dangling, "made");
  EXPECT_TRUE(std::filesystem::is_symlink(dangling));
  EXPECT_EQ(semhost::readFile(dir.path() + "/made.csv"), "made");
}

// The temporary file is new, beside the target, under a random name that no earlier run used.
TEST(OutputFile, TheTemporaryFileIsNewAndRandom) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/out.wav";
  // Both are open at once for the same target, so a shared temporary name would make them collide.
  semhost::OutputFile first(path), second(path);
  EXPECT_NE(first.writtenPath(), second.writtenPath());
  for (const auto* file : {&first, &second}) {
    const std::filesystem::path written = file->writtenPath();
    // Being in the same folder keeps the temporary file on the target's file system, which a
    // rename needs.
    EXPECT_EQ(written.parent_path(), std::filesystem::path(dir.path()));
    EXPECT_EQ(written.filename().string().rfind(".vornel2-", 0), 0u) << written;
  }
}

// A FIFO is written directly while a reader holds it, refused at once without one; a device node
// made here is written and stays whether or not the output is committed.
TEST(OutputFile, FifosAndDevicesAreWrittenDirectlyAndNeverRemoved) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string fifo = dir.path() + "/fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opening a FIFO for writing normally blocks until a reader arrives; here it must fail instead.
  // The braces matter: with parentheses the statement would declare a variable named fifo.
  EXPECT_THROW(semhost::OutputFile{fifo}, semhost::UserError);
  // O_NONBLOCK lets this open return before there is a writer.
  const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  {
    semhost::OutputFile written(fifo);
    written.write("abc");
  }
  char got[8] = {};
  // The writer is gone by now, but the pipe keeps its three bytes while the reader is open. The
  // buffer starts zeroed, so they end up as a terminated string.
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_STREQ(got, "abc");
  close(reader);
  EXPECT_EQ(semhost::pathKind(fifo), semhost::PathKind::Fifo);

  const std::string device = dir.path() + "/null";
  // On Linux, character device 1, 3 is the null device. Making a node needs privileges, so without
  // them the test stops here, after the FIFO checks have run.
  if (mknod(device.c_str(), S_IFCHR | 0666, makedev(1, 3)) != 0) {
    GTEST_SKIP() << "no device node can be made here (not root)";
  }
  {
    semhost::OutputFile uncommitted(device);
    uncommitted.write("discarded");
  }
  EXPECT_EQ(semhost::pathKind(device), semhost::PathKind::CharacterDevice);
}

TEST(OutputFile, OutputsThatCannotHoldARenderAreRefused) {
  semhost::TempDirectory dir("semhost-test-");
  std::filesystem::create_directory(dir.path() + "/sub");
  const std::string block = dir.path() + "/block";
  // Without the privilege to make a block device its expected error stays "", and the loop passes
  // over that row.
  const bool madeBlock = mknod(block.c_str(), S_IFBLK | 0600, makedev(7, 0)) == 0;
  const struct {
    std::string path;
    const char* error;
  } cases[] = {
      {dir.path() + "/sub", "is a folder"},
      {dir.path() + "/sub/", "names a folder"},
      {dir.path() + "/new/", "names a folder"},
      {block, madeBlock ? "is not a regular file (it is a block device)" : ""},
  };
  for (const auto& c : cases) {
    if (*c.error == '\0') continue;
    // Each path is tried twice, through the check made before a run and through the constructor
    // alone, since either must refuse it. Force is on in the first, so an existing target is not
    // the reason for the refusal.
    for (int how = 0; how < 2; ++how) {
      try {
        if (how == 0) semhost::checkOutputPaths({c.path}, true, {});
        if (how == 1) semhost::OutputFile{c.path};
        ADD_FAILURE() << c.path;
      } catch (const semhost::UserError& e) {
        EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
      }
    }
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path() + "/sub"), {}), 0);
}
#endif

}  // namespace
