// The data file's storage layer on the platform's own file functions: exact bytes both ways,
// safe replacement, deletion, and (on Windows) opening without sharing.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "queue_module/data_file/file_store.h"
#include "tests/scratch_directory.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace vornel {
namespace {

// Line ends of both kinds, a zero byte, the byte that ends text-mode files on Windows, bytes
// above 127: none of them may be translated on the way in or out.
const char kAwkward[] = "0, 1.#INF00\r\n-0.000000\n\0\x1a\xff\x80 end";
const std::string kAwkwardBytes(kAwkward, sizeof kAwkward - 1);

class FileStore : public ::testing::Test {
 protected:
  std::string pathOf(const std::string& name) const { return dir.file(name).string(); }
  bool exists(const std::string& name) const { return std::filesystem::exists(dir.file(name)); }
  ScratchDirectory dir;
};

TEST_F(FileStore, ReplaceThenReadGivesTheExactBytes) {
  const std::string path = pathOf("data.txt");
  ASSERT_TRUE(replaceFile(path.c_str(), kAwkwardBytes.data(), kAwkwardBytes.size()));
  EXPECT_EQ(dir.read("data.txt"), kAwkwardBytes) << "bytes on disk";
  FileText text;
  ASSERT_TRUE(readWholeFile(path.c_str(), text));
  EXPECT_EQ(std::string(text.data(), text.size()), kAwkwardBytes);
  EXPECT_EQ(text.data()[text.size()], '\0');
  EXPECT_FALSE(exists("data.txt.tmp"));
}

TEST_F(FileStore, ReplacingALongerFileLeavesNothingOfIt) {
  dir.write("data.txt", std::string(5000, 'x'));
  const std::string path = pathOf("data.txt");
  ASSERT_TRUE(replaceFile(path.c_str(), "1, 2\r\n", 6));
  EXPECT_EQ(dir.read("data.txt"), "1, 2\r\n");
  EXPECT_FALSE(exists("data.txt.tmp"));
}

TEST_F(FileStore, EmptyFileReadsAsZeroTerminatedNothing) {
  const std::string path = pathOf("empty.txt");
  ASSERT_TRUE(replaceFile(path.c_str(), "", 0));
  EXPECT_EQ(dir.read("empty.txt"), "");
  FileText text;
  ASSERT_TRUE(readWholeFile(path.c_str(), text));
  EXPECT_EQ(text.size(), 0u);
  ASSERT_NE(text.data(), nullptr);
  EXPECT_EQ(text.data()[0], '\0');
}

TEST_F(FileStore, UnreadablePathsAnswerFalseAndLeaveTheTextEmpty) {
  dir.write("held.txt", "old");
  std::filesystem::create_directory(dir.file("folder"));
  for (const std::string name : {"missing.txt", "folder", "no-such-folder/data.txt"}) {
    FileText text;
    ASSERT_TRUE(readWholeFile(pathOf("held.txt").c_str(), text));
    EXPECT_FALSE(readWholeFile(pathOf(name).c_str(), text)) << name;
    EXPECT_EQ(text.size(), 0u) << name;
    EXPECT_EQ(text.data(), nullptr) << name;
  }
}

TEST_F(FileStore, FailedReplaceKeepsTheOldFileAndRemovesTheTemporary) {
  const std::string intoMissingFolder = pathOf("no-such-folder/data.txt");
  EXPECT_FALSE(replaceFile(intoMissingFolder.c_str(), "1", 1));
  EXPECT_FALSE(exists("no-such-folder"));

  // A folder in the file's place cannot be replaced by a file.
  std::filesystem::create_directory(dir.file("folder"));
  dir.write("folder/inside.txt", "old");
  EXPECT_FALSE(replaceFile(pathOf("folder").c_str(), "1", 1));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  EXPECT_EQ(dir.read("folder/inside.txt"), "old");
  EXPECT_FALSE(exists("folder.tmp"));
}

TEST_F(FileStore, DeleteRemovesTheFileOnceOnly) {
  dir.write("data.txt", "1, 2\r\n");
  const std::string path = pathOf("data.txt");
  EXPECT_TRUE(deleteFile(path.c_str()));
  EXPECT_FALSE(exists("data.txt"));
  EXPECT_FALSE(deleteFile(path.c_str()));
}

#if defined(_WIN32)
// Another program's handle on the file, sharing everything with later openers.
class SharingHandle {
 public:
  explicit SharingHandle(const std::string& path)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~SharingHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  SharingHandle(const SharingHandle&) = delete;
  SharingHandle& operator=(const SharingHandle&) = delete;
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

// The store opens with share mode 0, so it refuses to open a file that anyone else holds.
TEST_F(FileStore, FileHeldOpenElsewhereIsNotOpened) {
  dir.write("data.txt", "old");
  const std::string path = pathOf("data.txt");
  SharingHandle other(path);
  ASSERT_TRUE(other.open());
  FileText text;
  EXPECT_FALSE(readWholeFile(path.c_str(), text));
  EXPECT_EQ(text.data(), nullptr);

  dir.write("data.txt.tmp", "");
  SharingHandle onTemporary(path + ".tmp");
  ASSERT_TRUE(onTemporary.open());
  EXPECT_FALSE(replaceFile(path.c_str(), "new", 3));
  EXPECT_EQ(dir.read("data.txt"), "old");
}
#endif

}  // namespace
}  // namespace vornel
