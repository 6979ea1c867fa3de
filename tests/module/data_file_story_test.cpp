// The data file as patch builders meet it, through the exported functions: when the module
// loads and saves, and stories of a patch being closed and made again.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/file_fixtures.h"
#include "tests/module/patch_fixture.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

using vornel::HostRequest;

constexpr const char* kDefaultFile = "Vornel2Data.txt";

// A patch with its data directory, reporting its pins as the host does when the patch opens:
// the file name first, then the parameters.
struct FilePatch {
  explicit FilePatch(const ScratchDirectory& dir, const std::string& fileName = kDefaultFile,
                     float length = 4.0f)
      : FilePatch(dir.path(), fileName, length) {}
  FilePatch(const std::string& directory, const std::string& fileName, float length)
      : patch(directory) {
    patch.host.setText(queue_pin::kFileName, fileName);
    patch.host.setFloat(queue_pin::kQueueLength, length);
  }
  Patch patch;
};

TEST(DataFileStory, AClosedPatchFindsItsQueueAsItLeftIt) {
  ScratchDirectory dir;
  std::vector<float> expected;
  {
    FilePatch reference(dir, "reference.txt");
    reference.patch.push({1, 2, 3, 4, 5, 6});
    expected = reference.patch.push({7, 8, 9, 10, 11});
  }
  {
    FilePatch first(dir);
    first.patch.push({1, 2, 3, 4, 5, 6});
    first.patch.host.close();
  }
  ASSERT_TRUE(dir.read(kDefaultFile).has_value());
  FilePatch again(dir);
  EXPECT_EQ(again.patch.output(), 3.0f) << "Output starts at the front value";
  EXPECT_EQ(again.patch.push({7, 8, 9, 10, 11}), expected);
}

// Pushes the values a block of up to 4000 edges at a time (the host's blocks hold 8192 samples).
std::vector<float> pushAll(Patch& patch, const std::vector<float>& values) {
  std::vector<float> out;
  for (std::size_t at = 0; at < values.size(); at += 4000) {
    const std::size_t end = std::min(values.size(), at + 4000);
    const std::vector<float> part = patch.push({values.begin() + at, values.begin() + end});
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

// A file of about 270 KB, read in several pieces: every value comes back, whichever piece
// boundaries their texts lie across.
TEST(DataFileStory, ALongQueueComesBackWhole) {
  constexpr int kLength = 20000;
  ScratchDirectory dir;
  std::vector<float> values, zeros(kLength, 0.0f), expected;
  for (int i = 0; i < kLength; ++i) values.push_back(static_cast<float>(i % 2 == 0 ? i : -7 * i));
  {
    FilePatch reference(dir, "reference.txt", kLength);
    pushAll(reference.patch, values);
    expected = pushAll(reference.patch, zeros);
  }
  {
    FilePatch first(dir, kDefaultFile, kLength);
    pushAll(first.patch, values);
  }
  ASSERT_GT(dir.read(kDefaultFile).value_or("").size(), 4 * 64 * 1024u);
  FilePatch again(dir, kDefaultFile, kLength);
  EXPECT_EQ(pushAll(again.patch, zeros), expected);
}

TEST(DataFileStory, InstancesWithDifferentFileNamesKeepSeparateFiles) {
  ScratchDirectory dir;
  {
    FilePatch a(dir, "a.txt", 1.0f), b(dir, "b.txt", 1.0f);
    a.patch.push({10});
    b.patch.push({20});
  }
  EXPECT_EQ(dir.read("a.txt"), "0, 100.000000\r\n");
  EXPECT_EQ(dir.read("b.txt"), "0, 200.000000\r\n");
  FilePatch a(dir, "a.txt", 1.0f), b(dir, "b.txt", 1.0f);
  EXPECT_EQ(a.patch.output(), 10.0f);
  EXPECT_EQ(b.patch.output(), 20.0f);
}

TEST(DataFileStory, ClearDeletesTheFileSoTheNextInstanceStartsFromZeros) {
  ScratchDirectory dir;
  {
    FilePatch first(dir, kDefaultFile, 2.0f);
    first.patch.push({1, 2, 3});
  }
  ASSERT_TRUE(dir.read(kDefaultFile).has_value());
  {
    FilePatch second(dir, kDefaultFile, 2.0f);
    EXPECT_EQ(second.patch.output(), 2.0f);
    second.patch.host.setChoice(queue_pin::kClear, 1);
    EXPECT_FALSE(dir.read(kDefaultFile).has_value()) << "Clear deletes the file at once";
    EXPECT_EQ(second.patch.output(), 0.0f) << "Output carries 0.0 from the next sample on";
    EXPECT_EQ(second.patch.push({5, 6, 7}), (std::vector<float>{0, 5, 6}));
    second.patch.host.setChoice(queue_pin::kClear, 0);
    second.patch.host.setChoice(queue_pin::kUseFile, 0);  // closes without saving
  }
  FilePatch third(dir, kDefaultFile, 2.0f);
  EXPECT_EQ(third.patch.push({1, 2}), (std::vector<float>{0, 1}));
}

TEST(DataFileStory, WithUseFileAtYesTheSecondFileNameChangeLoads) {
  ScratchDirectory dir;
  dir.write("x.txt", "1, 5.000000, -2.500000\r\n");
  Patch patch(dir.path());
  patch.host.clearRequests();
  patch.host.setText(queue_pin::kFileName, "x.txt");
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 0u) << "the first never loads";
  EXPECT_EQ(patch.output(), 0.0f);
  patch.host.clearRequests();
  patch.host.setText(queue_pin::kFileName, "x.txt");
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 1u);
  const auto& resolve = patch.host.requests()[0];
  EXPECT_EQ(resolve.index, 2);
  EXPECT_EQ(resolve.value, 300);
  EXPECT_EQ(patch.output(), -0.25f) << "Output carries the loaded front value";
}

TEST(DataFileStory, WithUseFileAtNoOnlyTheSecondLengthChangeLoads) {
  ScratchDirectory dir;
  dir.write(kDefaultFile, "0, 30.000000, 40.000000\r\n");
  Patch patch(dir.path());
  patch.host.setText(queue_pin::kFileName, kDefaultFile);
  patch.host.setChoice(queue_pin::kUseFile, 0);
  patch.host.clearRequests();
  patch.host.setText(queue_pin::kFileName, kDefaultFile);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 0u) << "file names never load";
  patch.host.setFloat(queue_pin::kQueueLength, 2.0f);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 0u) << "the first only resizes";
  EXPECT_EQ(patch.output(), 0.0f);
  patch.host.setFloat(queue_pin::kQueueLength, 2.0f);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 1u);
  EXPECT_EQ(patch.output(), 3.0f);
  patch.host.setChoice(queue_pin::kClear, 1);
  EXPECT_EQ(patch.output(), 3.0f) << "Clear does nothing at No";
  EXPECT_TRUE(dir.read(kDefaultFile).has_value());
  patch.host.close();
  EXPECT_EQ(dir.read(kDefaultFile), "0, 30.000000, 40.000000\r\n") << "close does not save";
}

TEST(DataFileStory, AGrowingQueueKeepsItsSlotsWhenTheChangeDoesNotLoad) {
  ScratchDirectory dir;
  dir.write(kDefaultFile, "1, 25.000000, -12.500000\r\n");
  Patch patch(dir.path());
  patch.host.setText(queue_pin::kFileName, kDefaultFile);
  patch.host.setText(queue_pin::kFileName, kDefaultFile);  // loads: slots 2.5 and -1.25
  patch.host.setChoice(queue_pin::kUseFile, 0);
  patch.host.setFloat(queue_pin::kQueueLength, 4.0f);  // first change at No: resize only
  // writePos 3, readPos 0: pushes read slots 0, 1, 2 and then the first pushed value.
  EXPECT_EQ(patch.push({1, 2, 3, 4}), (std::vector<float>{2.5f, -1.25f, 0, 1}));
}

TEST(DataFileStory, AnUnchangedLengthStillReallocatesAndResets) {
  ScratchDirectory dir;
  dir.write(kDefaultFile, "0, 10.000000, 20.000000, 30.000000\r\n");
  Patch patch(dir.path());
  patch.host.setText(queue_pin::kFileName, kDefaultFile);
  patch.host.setFloat(queue_pin::kQueueLength, 3.0f);  // loads: writePos 0, slots 1, 2, 3
  patch.host.setChoice(queue_pin::kUseFile, 0);
  patch.host.clearRequests();
  // The old first change at No: no load, but writePos 2 and readPos 0 again.
  patch.host.setFloat(queue_pin::kQueueLength, 3.0f);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 0u);
  EXPECT_EQ(patch.push({7, 8, 9}), (std::vector<float>{1, 2, 7}));
}

TEST(DataFileStory, ALengthChangeWithoutADataFileStartsAtSlotZero) {
  ScratchDirectory dir;
  Patch patch(dir.path());
  patch.host.setFloat(queue_pin::kQueueLength, 3.0f);
  EXPECT_EQ(patch.push({1, 2, 3}), (std::vector<float>{0, 0, 1}));
  // Slots 1, 2, 3 again; the failed load leaves writePos 0 and readPos 1 (a reset alone would
  // leave writePos 2 and readPos 0, and the next push would read slot 0).
  patch.host.setFloat(queue_pin::kQueueLength, 3.0f);
  EXPECT_EQ(patch.push({7}), (std::vector<float>{2}));
}

TEST(DataFileStory, ALengthChangeThatLoadsNothingKeepsOutput) {
  ScratchDirectory dir;
  Patch patch(dir.path());
  patch.host.setFloat(queue_pin::kQueueLength, 1.0f);
  patch.push({8});
  patch.host.setFloat(queue_pin::kQueueLength, 3.0f);
  EXPECT_EQ(patch.output(), 8.0f);
}

TEST(DataFileStory, ClosingWithoutSlotsWritesNothing) {
  ScratchDirectory dir;
  {
    Patch patch(dir.path());
    patch.host.setText(queue_pin::kFileName, kDefaultFile);
  }
  EXPECT_TRUE(std::filesystem::is_empty(dir.path()));
}

// With "Use File?" at No, closing leaves the file exactly as it was, although the queue moved on
// since it was loaded (a save would write other bytes).
TEST(DataFileStory, ClosingWithUseFileAtNoLeavesTheFileAsItWas) {
  ScratchDirectory dir;
  const std::string loaded = "1, 10.000000, 20.000000\r\n";
  dir.write(kDefaultFile, loaded);
  {
    FilePatch patch(dir, kDefaultFile, 2.0f);
    EXPECT_EQ(patch.patch.push({7, 8}), (std::vector<float>{1, 7}));
    patch.patch.host.setChoice(queue_pin::kUseFile, 0);
    EXPECT_EQ(patch.patch.host.close(), 1);
  }
  EXPECT_EQ(dir.read(kDefaultFile), loaded);
}

// The data file that the cases below start from (Output 7 once loaded), and what a save of
// `saveOneAndTwo` writes (Output 1 once loaded).
const std::string kOldText = "0, 70.000000, 80.000000\r\n";
const std::string kSavedText = "0, 10.000000, 20.000000\r\n";

// What Output carries after a queue of two slots on `directory`/`name` opens: the loaded front
// value, or 0 when nothing was read.
float loadedOutput(const std::string& directory, const std::string& name = "data.txt") {
  return FilePatch(directory, name, 2.0f).patch.output();
}

// A queue of two slots on `directory`/`name` (loading it, if it is there) gets the values 1 and
// 2 and closes, saving kSavedText.
void saveOneAndTwo(const std::string& directory, const std::string& name = "data.txt") {
  FilePatch file(directory, name, 2.0f);
  file.patch.push({1, 2});
  file.patch.host.close();
}

// A queue of two slots on `directory`/data.txt is cleared, then closes without saving.
void clearWithUseFile(const std::string& directory) {
  FilePatch file(directory, "data.txt", 2.0f);
  file.patch.host.setChoice(queue_pin::kClear, 1);
  file.patch.host.setChoice(queue_pin::kUseFile, 0);
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// What is at `path`, in words: a FIFO, a directory, a file and its bytes (a link, where
// followed), or nothing.
std::string whatIsAt(const std::string& path) {
  if (isFifo(path)) return "a FIFO";
  std::error_code error;
  if (std::filesystem::is_directory(path, error)) return "a directory";
  if (const auto bytes = readFile(path)) return "a file holding \"" + *bytes + "\"";
  return "nothing";
}

// Something other than a regular file at the data path is never opened as the data file: a
// load reads nothing, a save and a Clear leave it as it is, and none of them waits for it.
TEST(DataFileAtTheDataPath, WhatIsNotARegularFileIsLeftAlone) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir.file("directory/data.txt"));
  std::vector<std::string> rows = {dir.path() + "/directory"};
  if (auto fifo = specialFiles("fifo")) rows.push_back(*fifo);
  for (const auto& directory : rows) {
    const std::string data = directory + "/data.txt";
    const std::string before = whatIsAt(data);
    expectReturnsWithin(10, [&] { EXPECT_EQ(loadedOutput(directory), 0.0f) << before; });
    expectReturnsWithin(10, [&] { saveOneAndTwo(directory); });
    expectReturnsWithin(10, [&] { clearWithUseFile(directory); });
    EXPECT_EQ(whatIsAt(data), before);
    EXPECT_EQ(entriesOf(directory), std::vector<std::string>{"data.txt"}) << before;
  }
}

struct LinkCase {
  const char* row;
  std::string target;                // where data.txt leads, inside the row
  std::vector<std::string> links;    // the links on the way, which stay
  std::vector<std::string> entries;  // what the row's directory holds afterwards
};

// A symbolic link at the data path is followed: a load reads what it leads to, a save replaces
// that (creating it where the link dangles) and leaves the links, and no temporary stays in
// either directory.
TEST(DataFileAtTheDataPath, ALinkIsFollowedAndStays) {
  const std::vector<LinkCase> cases = {
    {"link", "target.txt", {"data.txt"}, {"data.txt", "target.txt"}},
    {"chain", "real/target.txt", {"data.txt", "step.txt"}, {"data.txt", "real", "step.txt"}},
#if !defined(_WIN32)
    // Wine shows Windows programs no link that dangles: for them nothing is there.
    {"dangling-link", "target.txt", {"data.txt"}, {"data.txt", "target.txt"}},
#endif
  };
  bool ran = false;
  for (const auto& c : cases) {
    const auto directory = specialFiles(c.row);
    if (!directory) continue;
    ran = true;
    const std::filesystem::path target = *directory + "/" + c.target;
    if (std::string(c.row) != "dangling-link") {
      writeFile(target.string(), kOldText);
      EXPECT_EQ(loadedOutput(*directory), 7.0f) << c.row << ": the load reads the target";
    }
    saveOneAndTwo(*directory);
    EXPECT_EQ(readFile(target.string()), kSavedText) << c.row;
    for (const auto& link : c.links) {
      EXPECT_TRUE(isLinkWhereVisible(*directory + "/" + link)) << c.row << ": " << link;
    }
    EXPECT_EQ(entriesOf(*directory), c.entries) << c.row;
    EXPECT_EQ(entriesOf(target.parent_path().string()).size(), c.target == "target.txt" ? 2u : 1u)
        << c.row << ": the target's directory holds nothing else";
    EXPECT_EQ(loadedOutput(*directory), 1.0f) << c.row;
  }
  if (!ran) GTEST_SKIP() << "needs the links of cmake/with-file-fixtures.sh";
}

#if !defined(_WIN32)
// Under wine a Windows program sees no links, and DeleteFile deletes what a link leads to.
TEST(DataFileAtTheDataPath, ClearRemovesALinkAndNeverItsTarget) {
  const auto directory = specialFiles("link-cleared");
  if (!directory) GTEST_SKIP() << "needs the links of cmake/with-file-fixtures.sh";
  writeFile(*directory + "/target.txt", kOldText);
  clearWithUseFile(*directory);
  EXPECT_EQ(entriesOf(*directory), std::vector<std::string>{"target.txt"});
  EXPECT_EQ(readFile(*directory + "/target.txt"), kOldText);
}
#endif

#if !defined(_WIN32)
// Whether the kernel follows the link at `path` for this user: a look at what it leads to
// either finds it or finds it missing, but is not refused.
bool kernelFollows(const std::string& path) {
  const int fd = open(path.c_str(), O_PATH | O_CLOEXEC);
  if (fd >= 0) close(fd);
  return fd >= 0 || errno == ENOENT;
}

// Links of another user's in a sticky folder that anyone may write: a save through one goes
// ahead exactly when the kernel follows it for this user, and so does the creation of the
// missing file a dangling one names.
TEST(DataFileAtTheDataPath, ALinkInAStickyFolderIsFollowedOnlyWhereTheKernelFollowsIt) {
  const auto directory = specialFiles("sticky-links");
  if (!directory) GTEST_SKIP() << "needs the links that cmake/with-file-fixtures.sh makes as root";
  const std::string secret = *directory + "/secret.txt";
  const auto before = readFile(secret);
  const bool follows = kernelFollows(*directory + "/data.txt");
  const bool followsDangling = kernelFollows(*directory + "/dangling.txt");
  EXPECT_EQ(follows, followsDangling);
  saveOneAndTwo(*directory, "data.txt");
  EXPECT_EQ(readFile(secret), follows ? kSavedText : before);
  saveOneAndTwo(*directory, "dangling.txt");
  EXPECT_EQ(readFile(*directory + "/missing.txt"),
            followsDangling ? std::optional(kSavedText) : std::nullopt);
  std::ifstream protection("/proc/sys/fs/protected_symlinks");
  int protectedSymlinks = 0;
  protection >> protectedSymlinks;
  if (protectedSymlinks == 0) {
    GTEST_SKIP() << "fs.protected_symlinks is 0 on this machine: the kernel follows such links "
                    "for everyone, and so do the saves";
  }
  EXPECT_FALSE(follows) << "the kernel's protection refuses the superuser these links";
}
#endif

#if !defined(_WIN32)
// A link at the data path into /sys, to the loopback's alias in a network namespace of the
// test's own: the module saves nothing there, since it is no file of a disk.
TEST(DataFileAtTheDataPath, NothingIsSavedThroughALinkIntoKernelSettings) {
  ScratchDirectory dir;
  ASSERT_EQ(symlink(kLoopbackAlias, dir.file("data.txt").c_str()), 0);
  const InNamespace outcome = inNetworkNamespaceOfItsOwn([&] {
    const std::string before = settingOf(kLoopbackAlias);
    saveOneAndTwo(dir.path());
    return settingOf(kLoopbackAlias) == before;
  });
  if (outcome == InNamespace::NoNamespace) {
    GTEST_SKIP() << "no network and mount namespace of the test's own can be made here";
  }
  EXPECT_EQ(outcome, InNamespace::Held) << "the alias changed";
  EXPECT_TRUE(isLinkWhereVisible(dir.file("data.txt").string()));
}
#endif

// Saves once wrote "<data file>.tmp" and renamed it over the data file. Whatever has that name
// now is the user's and stays as it was (a link and what it leads to included); the save goes
// ahead.
TEST(DataFileAtTheOldTemporaryName, WhatIsThereStaysAndTheSaveGoesAhead) {
  ScratchDirectory dir;
  std::filesystem::create_directories(dir.file("own-file"));
  dir.write("own-file/data.txt.tmp", "the user's own notes");
  std::filesystem::create_directories(dir.file("directory/data.txt.tmp"));
  std::vector<std::string> rows = {dir.path() + "/own-file", dir.path() + "/directory"};
  for (const char* row : {"fifo-at-tmp", "link-at-tmp", "others-file-at-tmp"}) {
    if (auto directory = specialFiles(row)) rows.push_back(*directory);
  }
  for (const auto& directory : rows) {
    const std::string temporary = directory + "/data.txt.tmp";
    const bool link = directory.ends_with("link-at-tmp");
    if (link) writeFile(directory + "/victim.txt", "the file the link leads to");
    const std::string before = whatIsAt(temporary);
    writeFile(directory + "/data.txt", kOldText);
    expectReturnsWithin(10, [&] { saveOneAndTwo(directory); });
    EXPECT_EQ(readFile(directory + "/data.txt"), kSavedText) << before;
    EXPECT_EQ(whatIsAt(temporary), before);
    EXPECT_TRUE(!link || isLinkWhereVisible(temporary));
    for (const auto& name : entriesOf(directory)) EXPECT_FALSE(isTemporaryName(name)) << before;
  }
}

// Permissions are the file's own: a data file without write permission is never replaced, not
// even by the superuser, nor is another user's file that this one may not write; a file that
// may be written is saved, also where its directory takes no new files or renames.
// (These also run as nobody, where cmake/with-file-fixtures.sh makes the files of another user.)
TEST(DataFilePermissions, AReadOnlyDataFileIsNeverReplaced) {
  ScratchDirectory dir;
  dir.write("data.txt", kOldText);
  const auto data = dir.file("data.txt");
  using std::filesystem::perms;
  const perms readOnly = perms::owner_read | perms::group_read | perms::others_read;
  std::filesystem::permissions(data, readOnly);
  saveOneAndTwo(dir.path());
  EXPECT_EQ(dir.read("data.txt"), kOldText);
  EXPECT_EQ(std::filesystem::status(data).permissions(), readOnly);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"data.txt"});
  {
    FilePatch file(dir, "data.txt", 2.0f);
    EXPECT_EQ(file.patch.output(), 7.0f);
    file.patch.host.setChoice(queue_pin::kClear, 1);
    EXPECT_EQ(file.patch.output(), 0.0f);
    EXPECT_EQ(file.patch.push({1, 2}), (std::vector<float>{0, 1})) << "Clear empties the queue";
    file.patch.host.setChoice(queue_pin::kUseFile, 0);
  }
  EXPECT_EQ(dir.read("data.txt"), kOldText) << "Clear leaves a read-only file in place";
  std::filesystem::permissions(data, perms::owner_write, std::filesystem::perm_options::add);
}

TEST(DataFilePermissions, AnotherUsersFileIsNeverReplaced) {
  const auto directory = specialFiles("others-file");
  if (!directory) GTEST_SKIP() << "runs as nobody, through cmake/with-file-fixtures.sh";
  const auto before = readFile(*directory + "/data.txt");
  ASSERT_TRUE(before.has_value());
  saveOneAndTwo(*directory);
  EXPECT_EQ(readFile(*directory + "/data.txt"), before);
  EXPECT_EQ(entriesOf(*directory), std::vector<std::string>{"data.txt"});
  clearWithUseFile(*directory);
  EXPECT_EQ(readFile(*directory + "/data.txt"), before) << "Clear leaves it too";
}

// A data file of two names. A save rewrites it in place when it is this user's, so that both
// names hold the new queue (on POSIX); otherwise it is replaced like any other file, and the
// other name keeps the old queue (on Windows always; on POSIX for another user's file, which
// the superuser saves here).
TEST(DataFileNames, AFileOfTwoNamesIsSharedWhenItIsTheSaversOwn) {
  ScratchDirectory dir;
  dir.write("data.txt", kOldText);
  std::filesystem::create_hard_link(dir.file("data.txt"), dir.file("other.txt"));
  saveOneAndTwo(dir.path());
  EXPECT_EQ(dir.read("data.txt"), kSavedText);
#if defined(_WIN32)
  EXPECT_EQ(dir.read("other.txt"), kOldText);
#else
  EXPECT_EQ(dir.read("other.txt"), kSavedText) << "the saver's own file: both names";
  if (geteuid() != 0) return;
  ASSERT_EQ(chown(dir.file("data.txt").c_str(), 65534, 65534), 0);
  ASSERT_TRUE(dir.write("data.txt", kOldText));
  saveOneAndTwo(dir.path());
  EXPECT_EQ(dir.read("data.txt"), kSavedText);
  EXPECT_EQ(dir.read("other.txt"), kOldText) << "another user's file: split";
#endif
  EXPECT_EQ(entriesOf(dir.path()), (std::vector<std::string>{"data.txt", "other.txt"}));
}

TEST(DataFilePermissions, AWritableFileIsSavedWhereItsDirectoryTakesNoNewFile) {
  bool ran = false;
  for (const char* row : {"unwritable-directory", "sticky-directory"}) {
    const auto directory = specialFiles(row);
    if (!directory) continue;
    ran = true;
    saveOneAndTwo(*directory);
    EXPECT_EQ(readFile(*directory + "/data.txt"), kSavedText) << row;
    EXPECT_EQ(entriesOf(*directory), std::vector<std::string>{"data.txt"}) << row;
    EXPECT_EQ(loadedOutput(*directory), 1.0f) << row;
  }
  if (!ran) GTEST_SKIP() << "runs as nobody, through cmake/with-file-fixtures.sh";
}

// A path of exactly `length` characters that ends in a name of `nameLength`, inside
// directories (made here, under `base` when that is not empty) of at most 100 characters each.
std::string pathOfLength(const std::string& base, std::size_t length, std::size_t nameLength) {
  std::string path = base.empty() ? "" : base + "/";
  const std::size_t directories = length - path.size() - nameLength;  // their slashes included
  const std::size_t count = (directories + 100) / 101;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t size = directories / count + (i < directories % count ? 1 : 0);
    path += std::string(size - 1, 'd') + "/";
  }
  if (count > 0) std::filesystem::create_directories(path);
  path += std::string(nameLength, 'n');
  EXPECT_EQ(path.size(), length);
  return path;
}

struct PathCase {
  bool relative;
  std::size_t length;      // of the path the host resolves
  std::size_t nameLength;  // of its last part
  bool fits;               // whether the file system can hold it (one name is 255 at most)
};

// Every path the host resolves (at most 299 characters) is loaded and saved when the file
// system can hold it: across the 255-character limit of one name, the 259 characters that
// Windows functions take without the long form, and with relative paths whose full form is
// longer still. Where it cannot, nothing is saved and nothing is left behind.
TEST(DataFilePathLengths, EveryPathTheFileSystemHoldsIsSavedAndLoaded) {
  const std::vector<PathCase> cases = {
      {true, 250, 250, true},  {true, 254, 254, true},  {true, 255, 255, true},
      {true, 256, 256, false}, {true, 256, 100, true},  {true, 259, 100, true},
      {true, 260, 100, true},  {true, 261, 100, true},  {true, 264, 100, true},
      {true, 299, 100, true},  {true, 299, 255, true},  {false, 250, 150, true},
      {false, 255, 150, true}, {false, 256, 150, true}, {false, 259, 150, true},
      {false, 260, 150, true}, {false, 261, 150, true}, {false, 264, 150, true},
      {false, 295, 150, true}, {false, 299, 150, true}, {false, 299, 200, true},
  };
  for (const auto& c : cases) {
    ScratchDirectory dir;
    CurrentDirectory inside(dir.path());
    const std::string path = pathOfLength(c.relative ? "" : dir.path(), c.length, c.nameLength);
    const std::string why = (c.relative ? "relative, " : "absolute, ") +
                            std::to_string(path.size()) + " characters, a name of " +
                            std::to_string(c.nameLength);
    saveOneAndTwo("", path);
    EXPECT_EQ(readFile(path), c.fits ? std::optional(kSavedText) : std::nullopt) << why;
    EXPECT_EQ(loadedOutput("", path), c.fits ? 1.0f : 0.0f) << why;
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    const auto entries = entriesOf(parent.empty() ? "." : parent.string());
    EXPECT_EQ(entries.size(), c.fits ? 1u : 0u) << why << ": nothing left beside it";
  }
}

}  // namespace
