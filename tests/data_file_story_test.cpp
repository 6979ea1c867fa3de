// The data file as patch builders meet it, through the exported functions: when the module
// loads and saves, and stories of a patch being closed and made again.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/patch_fixture.h"

namespace {

using vornel::HostRequest;

constexpr const char* kDefaultFile = "Vornel2Data.txt";

// A patch with its data directory, reporting its pins as the host does when the patch opens:
// the file name first, then the parameters.
struct FilePatch {
  explicit FilePatch(const ScratchDirectory& dir, const std::string& fileName = kDefaultFile,
                     float length = 4.0f)
      : patch(dir.path()) {
    patch.host.setText(Patch::kFileName, fileName);
    patch.host.setFloat(Patch::kQueueLength, length);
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
    second.patch.host.setChoice(Patch::kClear, 1);
    EXPECT_FALSE(dir.read(kDefaultFile).has_value()) << "Clear deletes the file at once";
    EXPECT_EQ(second.patch.output(), 0.0f) << "Output carries 0.0 from the next sample on";
    EXPECT_EQ(second.patch.push({5, 6, 7}), (std::vector<float>{0, 5, 6}));
    second.patch.host.setChoice(Patch::kClear, 0);
    second.patch.host.setChoice(Patch::kUseFile, 0);  // closes without saving
  }
  FilePatch third(dir, kDefaultFile, 2.0f);
  EXPECT_EQ(third.patch.push({1, 2}), (std::vector<float>{0, 1}));
}

TEST(DataFileStory, WithUseFileAtYesTheSecondFileNameChangeLoads) {
  ScratchDirectory dir;
  dir.write("x.txt", "1, 5.000000, -2.500000\r\n");
  Patch patch(dir.path());
  patch.host.clearRequests();
  patch.host.setText(Patch::kFileName, "x.txt");
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 0u) << "the first never loads";
  EXPECT_EQ(patch.output(), 0.0f);
  patch.host.clearRequests();
  patch.host.setText(Patch::kFileName, "x.txt");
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
  patch.host.setText(Patch::kFileName, kDefaultFile);
  patch.host.setChoice(Patch::kUseFile, 0);
  patch.host.clearRequests();
  patch.host.setText(Patch::kFileName, kDefaultFile);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 0u) << "file names never load";
  patch.host.setFloat(Patch::kQueueLength, 2.0f);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 0u) << "the first only resizes";
  EXPECT_EQ(patch.output(), 0.0f);
  patch.host.setFloat(Patch::kQueueLength, 2.0f);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 1u);
  EXPECT_EQ(patch.output(), 3.0f);
  patch.host.setChoice(Patch::kClear, 1);
  EXPECT_EQ(patch.output(), 3.0f) << "Clear does nothing at No";
  EXPECT_TRUE(dir.read(kDefaultFile).has_value());
  patch.host.close();
  EXPECT_EQ(dir.read(kDefaultFile), "0, 30.000000, 40.000000\r\n") << "close does not save";
}

TEST(DataFileStory, AGrowingQueueKeepsItsSlotsWhenTheChangeDoesNotLoad) {
  ScratchDirectory dir;
  dir.write(kDefaultFile, "1, 25.000000, -12.500000\r\n");
  Patch patch(dir.path());
  patch.host.setText(Patch::kFileName, kDefaultFile);
  patch.host.setText(Patch::kFileName, kDefaultFile);  // loads: slots 2.5 and -1.25
  patch.host.setChoice(Patch::kUseFile, 0);
  patch.host.setFloat(Patch::kQueueLength, 4.0f);  // first change at No: resize only
  // writePos 3, readPos 0: pushes read slots 0, 1, 2 and then the first pushed value.
  EXPECT_EQ(patch.push({1, 2, 3, 4}), (std::vector<float>{2.5f, -1.25f, 0, 1}));
}

TEST(DataFileStory, AnUnchangedLengthStillReallocatesAndResets) {
  ScratchDirectory dir;
  dir.write(kDefaultFile, "0, 10.000000, 20.000000, 30.000000\r\n");
  Patch patch(dir.path());
  patch.host.setText(Patch::kFileName, kDefaultFile);
  patch.host.setFloat(Patch::kQueueLength, 3.0f);  // loads: writePos 0, slots 1, 2, 3
  patch.host.setChoice(Patch::kUseFile, 0);
  patch.host.clearRequests();
  // The old first change at No: no load, but writePos 2 and readPos 0 again.
  patch.host.setFloat(Patch::kQueueLength, 3.0f);
  EXPECT_EQ(patch.host.countRequests(HostRequest::ResolvePath), 0u);
  EXPECT_EQ(patch.push({7, 8, 9}), (std::vector<float>{1, 2, 7}));
}

TEST(DataFileStory, ALengthChangeWithoutADataFileStartsAtSlotZero) {
  ScratchDirectory dir;
  Patch patch(dir.path());
  patch.host.setFloat(Patch::kQueueLength, 3.0f);
  EXPECT_EQ(patch.push({1, 2, 3}), (std::vector<float>{0, 0, 1}));
  // Slots 1, 2, 3 again; the failed load leaves writePos 0 and readPos 1 (a reset alone would
  // leave writePos 2 and readPos 0, and the next push would read slot 0).
  patch.host.setFloat(Patch::kQueueLength, 3.0f);
  EXPECT_EQ(patch.push({7}), (std::vector<float>{2}));
}

TEST(DataFileStory, ALengthChangeThatLoadsNothingKeepsOutput) {
  ScratchDirectory dir;
  Patch patch(dir.path());
  patch.host.setFloat(Patch::kQueueLength, 1.0f);
  patch.push({8});
  patch.host.setFloat(Patch::kQueueLength, 3.0f);
  EXPECT_EQ(patch.output(), 8.0f);
}

TEST(DataFileStory, ClosingWithoutSlotsWritesNothing) {
  ScratchDirectory dir;
  {
    Patch patch(dir.path());
    patch.host.setText(Patch::kFileName, kDefaultFile);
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
    patch.patch.host.setChoice(Patch::kUseFile, 0);
    EXPECT_EQ(patch.patch.host.close(), 1);
  }
  EXPECT_EQ(dir.read(kDefaultFile), loaded);
}

}  // namespace
