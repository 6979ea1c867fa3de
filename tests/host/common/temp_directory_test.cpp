// The temporary directory: files written and read inside it, empty() leaving the directory
// itself, and everything removed with it.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>

#include "host/common/temp_directory.h"

namespace {

// One directory is filled, emptied, used again and destroyed, with its state checked after each
// step.
TEST(TempDirectory, EmptiesAndRemovesWhatItHolds) {
  // Declared outside the block so that the path can still be checked once the destructor has run.
  std::string path;
  {
    semhost::TempDirectory dir("semhost-test-");
    path = dir.path();
    ASSERT_TRUE(dir.write("file.txt", "bytes"));
    std::filesystem::create_directories(dir.file("folder/inner"));
    ASSERT_TRUE(dir.write("folder/inner/deep.txt", "deeper"));
    EXPECT_EQ(dir.read("file.txt"), "bytes");
    EXPECT_EQ(dir.read("folder/inner/deep.txt"), "deeper");
    EXPECT_EQ(dir.read("folder"), std::nullopt) << "a directory is no regular file";
    EXPECT_EQ(dir.read("missing.txt"), std::nullopt);
    // Missing parent folders are not created by write; it reports failure.
    EXPECT_FALSE(dir.write("missing/file.txt", "x"));
    dir.empty();
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(std::filesystem::is_empty(path));
    ASSERT_TRUE(dir.write("again.txt", ""));
    // An empty file reads as an empty string, which is distinct from the nullopt of a missing one.
    EXPECT_EQ(dir.read("again.txt"), "");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
