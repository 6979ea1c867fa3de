// The data file's storage layer on the platform's own file functions: exact bytes both ways,
// safe replacement, deletion, what is and is not opened as a data file, and (on Windows)
// opening without sharing.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "queue_module/data_file/file_store.h"
#include "tests/file_fixtures.h"
#include "tests/scratch_directory.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#endif

namespace vornel {
namespace {

// Line ends of both kinds, a zero byte, the byte that ends text-mode files on Windows, bytes
// above 127: none of them may be translated on the way in or out.
const char kAwkward[] = "0, 1.#INF00\r\n-0.000000\n\0\x1a\xff\x80 end";
const std::string kAwkwardBytes(kAwkward, sizeof kAwkward - 1);

// The file's bytes as a FileReader reads them, in pieces of 5 bytes so that most files take
// several; none when it cannot open the file or reading fails.
std::optional<std::string> readThroughReader(const std::string& path) {
  FileReader reader;
  if (!reader.open(path.c_str())) return std::nullopt;
  std::string bytes;
  char piece[5];
  for (;;) {
    const std::ptrdiff_t n = reader.read(piece, sizeof piece);
    if (n < 0) return std::nullopt;
    if (n == 0) return bytes;
    bytes.append(piece, static_cast<std::size_t>(n));
  }
}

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
  EXPECT_EQ(readThroughReader(path), kAwkwardBytes);
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"data.txt"});
}

TEST_F(FileStore, ReplacingALongerFileLeavesNothingOfIt) {
  dir.write("data.txt", std::string(5000, 'x'));
  const std::string path = pathOf("data.txt");
  ASSERT_TRUE(replaceFile(path.c_str(), "1, 2\r\n", 6));
  EXPECT_EQ(dir.read("data.txt"), "1, 2\r\n");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"data.txt"});
}

TEST_F(FileStore, EmptyFileReadsAsNothing) {
  const std::string path = pathOf("empty.txt");
  ASSERT_TRUE(replaceFile(path.c_str(), "", 0));
  EXPECT_EQ(dir.read("empty.txt"), "");
  EXPECT_EQ(readThroughReader(path), "");
}

TEST_F(FileStore, UnreadablePathsAreNotOpened) {
  dir.write("held.txt", "old");
  std::filesystem::create_directory(dir.file("folder"));
  EXPECT_EQ(readThroughReader(pathOf("held.txt")), "old");
  for (const std::string name : {"missing.txt", "folder", "no-such-folder/data.txt"}) {
    EXPECT_EQ(readThroughReader(pathOf(name)), std::nullopt) << name;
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
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"folder"});
}

TEST_F(FileStore, DeleteRemovesTheFileOnceOnly) {
  dir.write("data.txt", "1, 2\r\n");
  const std::string path = pathOf("data.txt");
  EXPECT_TRUE(deleteFile(path.c_str()));
  EXPECT_FALSE(exists("data.txt"));
  EXPECT_FALSE(deleteFile(path.c_str()));
}

struct NameCase {
  std::array<unsigned char, kTemporaryRandomLength> random;
  const char* name;
};

TEST(TemporaryName, IsThePrefixOneCharacterPerRandomByteAndTmp) {
  const std::vector<NameCase> cases = {
      {{}, ".vornel2-000000000000.tmp"},
      {{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, ".vornel2-0123456789ab.tmp"},
      {{31, 32, 33, 63, 64, 255, 254, 128, 100, 200, 150, 20}, ".vornel2-v01v0vu048mk.tmp"},
  };
  for (const auto& c : cases) {
    char name[kTemporaryNameLength + 1];
    spellTemporaryName(c.random.data(), name);
    EXPECT_STREQ(name, c.name);
    EXPECT_TRUE(isTemporaryName(name));
  }
}

struct CreateCase {
  std::string path;
  NewFile::Outcome outcome;
};

// Creating a new file never opens or follows what is already at its path.
TEST_F(FileStore, ANewFileIsCreatedOnlyWhereNothingIs) {
  const auto special = specialFiles("new-file");
  if (!special) GTEST_SKIP() << "needs the links and the FIFO of cmake/with-file-fixtures.sh";
  dir.write("file.txt", "old");
  std::filesystem::create_directory(dir.file("folder"));
  const std::string linked = *special + "/file.txt";
  std::ofstream(linked, std::ios::binary) << "the link's target";
  const std::vector<std::string> specialEntries = entriesOf(*special);
  const std::vector<CreateCase> cases = {
      {pathOf("new.txt"), NewFile::Outcome::Created},
      {pathOf("file.txt"), NewFile::Outcome::Taken},
      {pathOf("folder"), NewFile::Outcome::Taken},
      {*special + "/link", NewFile::Outcome::Taken},
      {*special + "/dangling", NewFile::Outcome::Taken},
      {*special + "/fifo", NewFile::Outcome::Taken},
      {pathOf("no-such-folder/new.txt"), NewFile::Outcome::Failed},
  };
  for (const auto& c : cases) {
    expectReturnsWithin(10, [&] {
      NewFile file;
      const bool created = c.outcome == NewFile::Outcome::Created;
      EXPECT_EQ(file.create(c.path.c_str(), NewFile::Permissions::Plain), c.outcome) << c.path;
      EXPECT_EQ(file.write("new", 3), created) << c.path;
      EXPECT_EQ(file.close(), created) << c.path;
    });
  }
  EXPECT_EQ(dir.read("new.txt"), "new");
  EXPECT_EQ(dir.read("file.txt"), "old");
  EXPECT_TRUE(std::filesystem::is_empty(dir.file("folder")));
  EXPECT_EQ(readFile(linked), "the link's target");
  EXPECT_EQ(entriesOf(*special), specialEntries) << "the dangling link's target is not created";
  EXPECT_TRUE(isFifo(*special + "/fifo"));
}

struct ReadCase {
  std::string path;
  std::optional<std::string> bytes;  // what a read gives, none when it refuses
};

// Only a regular file is read, a link's target included; a FIFO is refused without waiting.
TEST_F(FileStore, ReadersOpenOnlyRegularFiles) {
  const auto special = specialFiles("new-file");
  if (!special) GTEST_SKIP() << "needs the links and the FIFO of cmake/with-file-fixtures.sh";
  std::ofstream(*special + "/file.txt", std::ios::binary) << "through the link";
  dir.write("file.txt", kAwkwardBytes);
  std::filesystem::create_directory(dir.file("folder"));
  const std::vector<ReadCase> cases = {
      {pathOf("file.txt"), kAwkwardBytes},    {*special + "/link", "through the link"},
      {*special + "/dangling", std::nullopt}, {*special + "/fifo", std::nullopt},
      {pathOf("folder"), std::nullopt},       {pathOf("missing.txt"), std::nullopt},
  };
  for (const auto& c : cases) {
    expectReturnsWithin(10, [&] { EXPECT_EQ(readThroughReader(c.path), c.bytes) << c.path; });
  }
}

struct DeleteCase {
  std::string path;
  bool deleted;
  bool thereAfterwards;
};

// A delete removes a regular file or a link (the link itself, never what it leads to) and
// leaves anything else. Wine's DeleteFile removes what a link leads to, so the rows of links run
// on the POSIX builds only.
TEST_F(FileStore, DeleteRemovesFilesAndLinksOnly) {
  dir.write("file.txt", "old");
  std::filesystem::create_directory(dir.file("folder"));
  std::vector<DeleteCase> cases = {{pathOf("file.txt"), true, false},
                                   {pathOf("folder"), false, true},
                                   {pathOf("missing.txt"), false, false}};
  const auto special = specialFiles("delete");
  if (special) {
    std::ofstream(*special + "/file.txt", std::ios::binary) << "the link's target";
    cases.push_back({*special + "/fifo", false, true});
#if !defined(_WIN32)
    cases.push_back({*special + "/link", true, false});
    cases.push_back({*special + "/dangling", true, false});
#endif
  }
  for (const auto& c : cases) {
    EXPECT_EQ(deleteFile(c.path.c_str()), c.deleted) << c.path;
    const bool there =
        std::filesystem::exists(std::filesystem::symlink_status(c.path)) || isFifo(c.path);
    EXPECT_EQ(there, c.thereAfterwards) << c.path;
  }
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("folder")));
  if (special) {
    EXPECT_TRUE(isFifo(*special + "/fifo"));
    EXPECT_EQ(readFile(*special + "/file.txt"), "the link's target");
  }
}

#if !defined(_WIN32)
mode_t modeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// A replaced file keeps its permission bits (and, replaced by the superuser, its owner); a new
// one gets the bits that a plain create gives it.
TEST_F(FileStore, AReplacedFileKeepsItsPermissionBits) {
  for (const mode_t mode : {0600, 0640, 0604, 0660, 0666, 0750}) {
    dir.write("data.txt", "old");
    const std::string path = pathOf("data.txt");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    const bool root = geteuid() == 0;
    if (root) {
      ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    }
    ASSERT_TRUE(replaceFile(path.c_str(), "new", 3)) << std::oct << mode;
    EXPECT_EQ(modeOf(path), mode);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_uid, root ? 65534u : geteuid()) << std::oct << mode;
    EXPECT_EQ(dir.read("data.txt"), "new");
  }
  dir.write("plain.txt", "");
  ASSERT_TRUE(replaceFile(pathOf("new.txt").c_str(), "new", 3));
  EXPECT_EQ(modeOf(pathOf("new.txt")), modeOf(pathOf("plain.txt")));
}

ino_t inodeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// The value of an extended attribute, none when the file has none of that name.
std::optional<std::string> attributeOf(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t n = getxattr(path.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  return std::string(value, static_cast<std::size_t>(n));
}

bool setAttribute(const std::string& path, const char* name, const std::string& value) {
  return setxattr(path.c_str(), name, value.data(), value.size(), 0) == 0;
}

// An access ACL in the kernel's form: a version, then a tag, permissions and id for each entry,
// in the kernel's order (by tag, then id).
struct AclEntry {
  std::uint16_t tag;
  std::uint16_t permissions;
  std::uint32_t id;
};
std::string aclOf(const std::vector<AclEntry>& entries) {
  std::string bytes(4 + 8 * entries.size(), '\0');
  const std::uint32_t version = 2;
  std::memcpy(bytes.data(), &version, 4);
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::memcpy(bytes.data() + 4 + 8 * i, &entries[i].tag, 2);
    std::memcpy(bytes.data() + 6 + 8 * i, &entries[i].permissions, 2);
    std::memcpy(bytes.data() + 8 + 8 * i, &entries[i].id, 4);
  }
  return bytes;
}
constexpr std::uint32_t kNoId = 0xFFFFFFFF;
constexpr std::uint16_t kUserObj = 1, kUser = 2, kGroupObj = 4, kMask = 0x10, kOther = 0x20;
constexpr char kAccessAcl[] = "system.posix_acl_access";
constexpr char kDefaultAcl[] = "system.posix_acl_default";

// user::rw-, user:nobody:rw-, group::rw-, mask::r--, other::---: nobody and the group may
// only read, as the mask says (mode 0640).
const std::string kMaskedAcl = aclOf({{kUserObj, 6, kNoId},
                                      {kUser, 6, 65534},
                                      {kGroupObj, 6, kNoId},
                                      {kMask, 4, kNoId},
                                      {kOther, 0, kNoId}});

// A file replaced by a save keeps its ACL (and so its mode, whose group bits are the mask), its
// user attributes, its trusted ones (set here by the superuser) and its file flags: it is a new
// file (another inode) that is in every other way the old one.
TEST_F(FileStore, AReplacedFileKeepsItsAclAttributesAndFlags) {
  const std::string path = pathOf("data.txt");
  dir.write("data.txt", "old");
  if (!setAttribute(path, kAccessAcl, kMaskedAcl) || !setAttribute(path, "user.note", "kept")) {
    GTEST_SKIP() << "the file system of " << dir.path() << " takes no ACL or user attributes";
  }
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_TRUE(setAttribute(path, "trusted.note", "kept too"));
  }
  const int oldFlags = flagsOf(path);
  const bool flags = oldFlags >= 0 && setFlags(path, oldFlags | FS_NODUMP_FL);
  const std::optional<std::string> acl = attributeOf(path, kAccessAcl);
  const mode_t mode = modeOf(path);
  ASSERT_EQ(mode, 0640);
  const ino_t before = inodeOf(path);

  ASSERT_TRUE(replaceFile(path.c_str(), "new", 3));
  EXPECT_EQ(dir.read("data.txt"), "new");
  EXPECT_NE(inodeOf(path), before) << "replaced, not rewritten";
  EXPECT_EQ(attributeOf(path, kAccessAcl), acl);
  EXPECT_EQ(modeOf(path), mode) << "the group class stays limited by the mask";
  EXPECT_EQ(attributeOf(path, "user.note"), "kept");
  if (root) {
    EXPECT_EQ(attributeOf(path, "trusted.note"), "kept too");
  }
  if (flags) {
    EXPECT_EQ(flagsOf(path) & FS_NODUMP_FL, FS_NODUMP_FL);
  }
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"data.txt"});
}

// A directory's default ACL reaches a new file, as a plain create gives it; a replaced file
// without an ACL of its own stays without one.
TEST_F(FileStore, ADirectorysDefaultAclReachesOnlyNewFiles) {
  const std::string inherited = aclOf({{kUserObj, 7, kNoId},
                                       {kUser, 7, 65534},
                                       {kGroupObj, 5, kNoId},
                                       {kMask, 7, kNoId},
                                       {kOther, 5, kNoId}});
  std::filesystem::create_directory(dir.file("shared"));
  dir.write("shared/old.txt", "old");
  ASSERT_EQ(chmod(pathOf("shared/old.txt").c_str(), 0644), 0);
  if (!setAttribute(pathOf("shared"), kDefaultAcl, inherited)) {
    GTEST_SKIP() << "the file system of " << dir.path() << " takes no ACL";
  }
  ASSERT_TRUE(replaceFile(pathOf("shared/old.txt").c_str(), "new", 3));
  EXPECT_EQ(attributeOf(pathOf("shared/old.txt"), kAccessAcl), std::nullopt);
  EXPECT_EQ(modeOf(pathOf("shared/old.txt")), 0644);
  ASSERT_TRUE(replaceFile(pathOf("shared/new.txt").c_str(), "new", 3));
  EXPECT_TRUE(attributeOf(pathOf("shared/new.txt"), kAccessAcl).has_value());
}

// Flags that forbid replacing or rewriting a file (set by the superuser) make the save fail, the
// file staying as it was and no temporary left.
TEST_F(FileStore, AnImmutableOrAppendOnlyFileStays) {
  if (geteuid() != 0) GTEST_SKIP() << "only the superuser sets these flags";
  for (const int flag : {FS_IMMUTABLE_FL, FS_APPEND_FL}) {
    const std::string path = pathOf("data.txt");
    dir.write("data.txt", "old");
    const int flags = flagsOf(path);
    if (flags < 0 || !setFlags(path, flags | flag)) {
      GTEST_SKIP() << "the file system of " << dir.path() << " has no such flags";
    }
    EXPECT_FALSE(replaceFile(path.c_str(), "new", 3)) << flag;
    EXPECT_FALSE(deleteFile(path.c_str())) << flag;
    ASSERT_TRUE(setFlags(path, flags));
    EXPECT_EQ(dir.read("data.txt"), "old") << flag;
    EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"data.txt"}) << flag;
  }
}

// A Clear (a delete) leaves a file that a save may not replace: one without any write bit, even
// for the superuser.
TEST_F(FileStore, DeleteLeavesAReadOnlyFile) {
  dir.write("data.txt", "old");
  const std::string path = pathOf("data.txt");
  ASSERT_EQ(chmod(path.c_str(), 0444), 0);
  EXPECT_FALSE(deleteFile(path.c_str()));
  EXPECT_EQ(dir.read("data.txt"), "old");
}

// Another open of the file holds its exclusive lock (as an in-place save part-way does) for
// longer than a load or an in-place save waits: the load reads nothing, and the save (of a file
// of two names, which is written in place) leaves the file as it was. Once the lock is free,
// both go ahead.
TEST_F(FileStore, ALoadOrAnInPlaceSaveThatCannotHaveTheLockLeavesTheFile) {
  dir.write("data.txt", "old");
  const std::string path = pathOf("data.txt");
  std::filesystem::create_hard_link(path, dir.file("other-name.txt"));
  const int holder = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX), 0);
  EXPECT_EQ(readThroughReader(path), std::nullopt);
  EXPECT_FALSE(replaceFile(path.c_str(), "new", 3));
  EXPECT_EQ(dir.read("data.txt"), "old");
  close(holder);
  EXPECT_TRUE(replaceFile(path.c_str(), "new", 3));
  EXPECT_EQ(readThroughReader(path), "new");
  EXPECT_EQ(dir.read("other-name.txt"), "new");
}

// Saves that write in place, by eight threads (as eight instances in one host) at once, each of
// another length: after each round the file is one whole save, and every load meanwhile read a
// whole one too. Rows: a file of two names, this user's (always written in place), and a file
// in a directory that takes no new file (immutable, set by the superuser).
TEST(InPlaceSaves, ConcurrentSavesOfDifferentLengthsNeverMix) {
  ScratchDirectory dir;
  std::vector<std::string> texts;
  for (int i = 0; i < 8; ++i)
    texts.push_back(std::string(700 * (8 - i), static_cast<char>('a' + i)));
  const auto isWhole = [&](const std::optional<std::string>& text) {
    return text && std::find(texts.begin(), texts.end(), *text) != texts.end();
  };
  std::filesystem::create_directory(dir.file("linked"));
  dir.write("linked/data.txt", texts[0]);
  std::filesystem::create_hard_link(dir.file("linked/data.txt"), dir.file("other-name.txt"));
  std::vector<std::string> rows = {dir.file("linked/data.txt").string()};
  std::filesystem::create_directory(dir.file("immutable"));
  dir.write("immutable/data.txt", texts[0]);
  const std::string immutable = dir.file("immutable").string();
  const ImmutableDirectory guard(immutable);
  if (guard.made) rows.push_back(immutable + "/data.txt");
  for (const auto& path : rows) {
    const ino_t inode = inodeOf(path);
    for (int round = 0; round < 100; ++round) {
      std::vector<std::thread> savers;
      for (const auto& text : texts) {
        savers.emplace_back(
            [&] { EXPECT_TRUE(replaceFile(path.c_str(), text.data(), text.size())); });
      }
      std::thread loader([&] {
        for (int i = 0; i < 4; ++i) EXPECT_TRUE(isWhole(readThroughReader(path))) << path;
      });
      for (auto& saver : savers) saver.join();
      loader.join();
      ASSERT_TRUE(isWhole(readFile(path))) << path << ", round " << round;
    }
    EXPECT_EQ(inodeOf(path), inode) << path << ": written in place";
  }
  EXPECT_EQ(readFile(dir.file("other-name.txt")), readFile(dir.file("linked/data.txt")));
  EXPECT_EQ(entriesOf(immutable), std::vector<std::string>{"data.txt"});
}

// Saves through links into pseudo file systems, whose regular files are kernel settings:
// /proc/self/comm (the thread's name), and the loopback's alias in a network namespace and a
// sysfs of the test's own. Neither takes a temporary, and neither is a disk, so nothing may be
// written.
TEST_F(FileStore, NothingIsWrittenThroughALinkIntoKernelSettings) {
  const std::string link = pathOf("data.txt");
  ASSERT_EQ(symlink("/proc/self/comm", link.c_str()), 0);
  const std::string comm = settingOf("/proc/self/comm");
  ASSERT_FALSE(comm.empty());
  EXPECT_FALSE(replaceFile(link.c_str(), "1, 2\r\n", 6));
  EXPECT_EQ(settingOf("/proc/self/comm"), comm);
  ASSERT_EQ(unlink(link.c_str()), 0);
  ASSERT_EQ(symlink(kLoopbackAlias, link.c_str()), 0);
  const InNamespace outcome = inNetworkNamespaceOfItsOwn([&] {
    const std::string before = settingOf(kLoopbackAlias);
    return !replaceFile(link.c_str(), "1, 2\r\n", 6) && settingOf(kLoopbackAlias) == before;
  });
  if (outcome == InNamespace::NoNamespace) {
    GTEST_SKIP() << "no network and mount namespace of the test's own can be made here";
  }
  EXPECT_EQ(outcome, InNamespace::Held) << "the save went ahead, or the alias changed";
}
#endif

// In a directory of nobody's without write permission, run as nobody: no new file may be
// created there, and a data file that nobody may write is rewritten in place to exactly its new
// bytes, shorter or longer than the old ones.
TEST(FileStorePermissions, AFileIsRewrittenInPlaceWhereItsDirectoryTakesNoNewFile) {
  const auto directory = specialFiles("unwritable-directory");
  if (!directory) GTEST_SKIP() << "runs as nobody, through cmake/with-file-fixtures.sh";
  NewFile file;
  EXPECT_EQ(file.create((*directory + "/new.txt").c_str(), NewFile::Permissions::Plain),
            NewFile::Outcome::Refused);
  const std::string data = *directory + "/data.txt";
  std::ofstream(data, std::ios::binary) << std::string(5000, 'x');
  for (const std::string& bytes : {kAwkwardBytes, std::string(10000, 'y'), std::string()}) {
    ASSERT_TRUE(replaceFile(data.c_str(), bytes.data(), bytes.size()));
    EXPECT_EQ(readFile(data), bytes);
    EXPECT_EQ(entriesOf(*directory), std::vector<std::string>{"data.txt"});
  }
}

#if defined(_WIN32)
// Another program's handle on a file, with the sharing it grants to later openers.
class OtherHandle {
 public:
  OtherHandle(const std::string& path, DWORD share)
      : handle_(CreateFileA(path.c_str(), GENERIC_READ, share, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~OtherHandle() {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  }
  OtherHandle(const OtherHandle&) = delete;
  OtherHandle& operator=(const OtherHandle&) = delete;
  bool open() const { return handle_ != INVALID_HANDLE_VALUE; }

 private:
  HANDLE handle_;
};

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr DWORD kShareNoDelete = FILE_SHARE_READ | FILE_SHARE_WRITE;

// The store reads with share mode 0, so it refuses to read a file that anyone else holds.
TEST_F(FileStore, AFileHeldOpenElsewhereIsNotRead) {
  dir.write("data.txt", "old");
  const std::string path = pathOf("data.txt");
  OtherHandle other(path, kShareAll);
  ASSERT_TRUE(other.open());
  FileReader reader;
  EXPECT_FALSE(reader.open(path.c_str()));
}

// A program that holds the data file for a moment (a virus scanner, an indexer) delays a save
// by up to about a second; one that holds it throughout makes the save fail, the old file
// staying whole.
TEST_F(FileStore, ASaveWaitsBrieflyForAFileHeldElsewhere) {
  dir.write("data.txt", "old");
  const std::string path = pathOf("data.txt");
  for (const DWORD share : {kShareAll, kShareNoDelete}) {
    OtherHandle other(path, share);
    ASSERT_TRUE(other.open());
    EXPECT_FALSE(replaceFile(path.c_str(), "new", 3)) << share;
    EXPECT_EQ(dir.read("data.txt"), "old") << share;
  }
  auto other = std::make_unique<OtherHandle>(path, kShareNoDelete);
  std::thread release([&] {
    Sleep(300);
    other.reset();
  });
  EXPECT_TRUE(replaceFile(path.c_str(), "new", 3));
  release.join();
  EXPECT_EQ(dir.read("data.txt"), "new");
  EXPECT_EQ(entriesOf(dir.path()), std::vector<std::string>{"data.txt"});
}

// Device names are never opened as data files, by any of the store's functions.
TEST_F(FileStore, DeviceNamesAreRefused) {
  const std::vector<std::string> names = {"nul",  "NUL",  "con",         "aux",       "prn",
                                          "com1", "lpt1", pathOf("nul"), "\\\\.\\nul"};
  for (const auto& name : names) {
    expectReturnsWithin(10, [&] {
      FileReader reader;
      EXPECT_FALSE(reader.open(name.c_str())) << name;
      EXPECT_FALSE(replaceFile(name.c_str(), "new", 3)) << name;
      EXPECT_FALSE(deleteFile(name.c_str())) << name;
      NewFile file;
      EXPECT_NE(file.create(name.c_str(), NewFile::Permissions::Plain), NewFile::Outcome::Created)
          << name;
    });
  }
}
#endif

}  // namespace
}  // namespace vornel
