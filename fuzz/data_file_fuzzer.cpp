// The data file reader and writer. Each input is a queue length, a starting state (no slots
// yet, or slots holding a known pattern), what sits at the paths that are loaded and saved (a
// file, symbolic links, a FIFO, a directory, a read-only file), whether another open of the
// loaded file holds its shared lock, whether the saved file has a second name (a hard link: it is
// saved in place, under its lock) and where the file's bytes start, followed by the file's bytes.
// After the load the queue invariants must hold, and the slots must hold the file's values as
// strtok and the number readers find them (the others keeping theirs), or, where no regular file
// was there, stay as they were. A save must replace a file or what a link leads to (the link
// staying) and read back into a fresh queue as the same slots to within the file's precision; it
// must leave anything else as it was; and no temporary file may stay behind.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "fuzz/data_directory.h"
#include "fuzz/fuzz_check.h"
#include "host/common/temp_directory.h"
#include "queue_module/data_file/file_store.h"
#include "queue_module/data_file/number_text.h"
#include "queue_module/queue_module.h"
#include "queue_module/queue_module_probe.h"

namespace {

using fuzz::check;
using vornel::QueueModule;
using vornel::QueueModuleProbe;
using vornel::SampleBits;

constexpr std::int32_t kMaxLength = 4096;

// The loader reads files in pieces of 64 KiB.
constexpr std::size_t kPieceSize = 64 * 1024;

// Bytes of an input ahead of the file's bytes.
constexpr std::size_t kHeaderSize = 4;

// What sits at the path that is loaded.
enum class LoadPath { File, LinkToFile, Fifo, Directory };
// What sits at the path that is saved.
enum class SavePath {
  Nothing,
  File,
  LinkToFile,
  DanglingLink,
  Fifo,
  Directory,
  ReadOnlyFile,
  LinkIntoDirectory
};

struct Start {
  std::int32_t length;
  bool hasSlots;
  LoadPath load;
  SavePath save;
  bool sharedLockHeld;  // by another open of the loaded file, during the load
  bool secondName;      // of the saved file, or of what its link leads to
  std::size_t padding;  // delimiters ahead of the input's text in the file
};

// Byte 0 picks a short queue (most inputs) or, with byte 1, one of up to kMaxLength slots; byte 2
// says whether slots exist before the load (bit 0), what is at the loaded path (bits 1 and 2)
// and what is at the saved path (bits 3 to 5), whether another open holds the loaded file's
// shared lock (bit 6) and whether the saved file has a second name (bit 7); bit 0 of byte 3 puts
// the input's text behind delimiters that end up to 127 bytes (the rest of byte 3) short of the
// first piece's end, so that its tokens lie across the end of the piece.
Start decodeStart(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t b0 = size > 0 ? data[0] : 0;
  const std::uint8_t b1 = size > 1 ? data[1] : 0;
  const std::uint8_t b2 = size > 2 ? data[2] : 0;
  const std::uint8_t b3 = size > 3 ? data[3] : 0;
  const std::int32_t length = b0 < 192 ? 1 + b0 % 24 : 1 + ((b0 << 8) | b1) % kMaxLength;
  const std::size_t padding = (b3 & 1) != 0 ? kPieceSize - (b3 >> 1) : 0;
  return {length,
          (b2 & 1) != 0,
          static_cast<LoadPath>((b2 >> 1) & 3),
          static_cast<SavePath>((b2 >> 3) & 7),
          (b2 & 0x40) != 0,
          (b2 & 0x80) != 0,
          padding};
}

// `count` delimiters of every kind.
std::string delimiters(std::size_t count) {
  std::string run(count, ',');
  for (std::size_t i = 0; i < count; ++i) run[i] = ",\n\t \r"[i % 5];
  return run;
}

std::string inData(const std::string& name) { return fuzz::dataDirectory().file(name).string(); }

void makeLink(const std::string& target, const std::string& name) {
  check(symlink(target.c_str(), inData(name).c_str()) == 0, "the fuzz host can make links");
}

void makeFifo(const std::string& name) {
  check(mkfifo(inData(name).c_str(), 0644) == 0, "the fuzz host can make FIFOs");
}

void makeDirectory(const std::string& name) {
  check(mkdir(inData(name).c_str(), 0755) == 0, "the fuzz host can make directories");
}

// Puts the file's bytes, or something else, at data.txt; answers whether a regular file holding
// them is to be read there.
bool placeLoadPath(LoadPath kind, const std::string& file) {
  switch (kind) {
    case LoadPath::File: fuzz::writeDataFile("data.txt", file); return true;
    case LoadPath::LinkToFile:
      fuzz::writeDataFile("loaded-target.txt", file);
      makeLink("loaded-target.txt", "data.txt");
      return true;
    case LoadPath::Fifo: makeFifo("data.txt"); return false;
    case LoadPath::Directory: makeDirectory("data.txt"); return false;
  }
  return false;
}

bool isLink(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

bool isFifo(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISFIFO(info.st_mode);
}

bool isDirectory(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

std::uint32_t modeOf(const std::string& path) {
  struct stat info;
  return lstat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

// No save leaves a temporary file behind, here or in the subdirectory a link leads into.
void checkNoTemporaries() {
  for (const std::string& directory : {fuzz::dataDirectory().path(), inData("sub")}) {
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(directory, ignored)) {
      check(entry.path().filename().string().rfind(vornel::kTemporaryPrefix, 0) != 0,
            "no temporary file stays behind");
    }
  }
}

// The slot values the test puts in place before a load: distinct, and none a file value could
// easily produce.
SampleBits pattern(std::int32_t i) { return 0x7F800001u + static_cast<SampleBits>(i); }

void setPath(QueueModuleProbe& q, const std::string& path) {
  check(path.size() < std::size_t{vornel::kResolvedPathSize}, "data path fits");
  q.setResolvedPath(path.c_str());
}

void prepare(QueueModuleProbe& q, const Start& start) {
  q.setLength(start.length);
  if (!start.hasSlots) return;
  check(q.resize(), "small queues can be allocated");
  for (std::int32_t i = 0; i < start.length; ++i) q.slots()[i] = pattern(i);
}

// The file's tokens as strtok finds them in the text up to its first zero byte.
std::vector<std::string> tokensOf(const std::string& file) {
  std::string text(file.c_str());
  std::vector<std::string> tokens;
  for (char* t = std::strtok(text.data(), ",\n\t \r\n"); t != nullptr;
       t = std::strtok(nullptr, ",\n\t \r\n")) {
    tokens.emplace_back(t);
  }
  return tokens;
}

void checkLoad(const QueueModuleProbe& q, const Start& start, const std::string& file) {
  check(q.slots() != nullptr, "a load leaves slots");
  check(q.length() == start.length, "a load keeps the length");
  fuzz::checkPositions(q);
  check(q.outputValue() == q.slots()[q.writePos()], "outputValue == slots[writePos]");
  const std::vector<std::string> tokens = tokensOf(file);
  if (!tokens.empty()) {
    const std::string& first = tokens[0];
    const std::int32_t position =
        vornel::parseWritePosition(first.data(), first.data() + first.size());
    if (position >= 0 && position < q.length())
      check(q.writePos() == position, "write position from the file");
  }
  for (std::int32_t i = 0; i < q.length(); ++i) {
    const std::size_t token = static_cast<std::size_t>(i) + 1;
    if (token < tokens.size()) {
      const std::string& t = tokens[token];
      check(q.slots()[i] == vornel::parseSlotBits(t.data(), t.data() + t.size()),
            "slot i from value token i");
    } else {
      check(q.slots()[i] == (start.hasSlots ? pattern(i) : 0u),
            "slots beyond the file's values keep theirs");
    }
  }
}

// Where no regular file was read, the load sets the positions as for a missing file and
// leaves the slots and Output as they were.
void checkNothingLoaded(const QueueModuleProbe& q, const Start& start, SampleBits outputBefore) {
  check(q.slots() != nullptr, "a load leaves slots");
  check(q.writePos() == 0 && q.readPos() == 1 % q.length(), "positions as for a missing file");
  check(q.outputValue() == outputBefore, "Output stays when nothing is read");
  for (std::int32_t i = 0; i < q.length(); ++i) {
    check(q.slots()[i] == (start.hasSlots ? pattern(i) : 0u), "slots stay when nothing is read");
  }
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string readBack(const std::string& path) {
  const std::optional<std::string> bytes = semhost::readFile(path);
  check(bytes.has_value(), "the saved file exists");
  return *bytes;
}

// One line per ten slots (the last one shorter), each ending "\r\n"; the write position and
// every slot one token.
void checkSavedText(const QueueModuleProbe& q, const std::string& text) {
  check(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0,
        "the file ends with a line end");
  check(count(text, "\r\n") == static_cast<std::size_t>((q.length() + 9) / 10),
        "ten slots to a line");
  check(tokensOf(text).size() == static_cast<std::size_t>(q.length()) + 1,
        "write position and every slot");
  check(text.rfind(std::to_string(q.writePos()) + ", ", 0) == 0,
        "the file starts with the write position");
}

void checkSameSlot(SampleBits saved, SampleBits back) {
  const float value = std::bit_cast<float>(saved);
  const float slot = std::bit_cast<float>(back);
  if (!std::isfinite(value)) {
    check(slot == (std::signbit(value) ? -0.1f : 0.1f),
          "non-finite slots come back as 0.1 of their sign");
    return;
  }
  check(std::fabs(slot - value) <= 5e-8 * (1 + 1e-6) + std::fabs(value) * 0x1p-23,
        "a saved slot comes back to within the file's precision");
}

void checkSavedReadsBack(const QueueModuleProbe& q, const std::string& path,
                         const std::string& target) {
  checkSavedText(q, readBack(target));
  QueueModule module(nullptr, 0);
  QueueModuleProbe again(module);
  again.setLength(q.length());
  setPath(again, path);
  again.loadDataFile();
  check(again.writePos() == q.writePos() && again.readPos() == q.readPos(), "positions come back");
  for (std::int32_t i = 0; i < q.length(); ++i) checkSameSlot(q.slots()[i], again.slots()[i]);
}

// Gives the file at `target` the second name second-name.txt.
void addSecondName(const std::string& target) {
  check(link(target.c_str(), inData("second-name.txt").c_str()) == 0,
        "the fuzz host can make hard links");
}

// Saves to saved.txt with `kind` there first: files and what links lead to are replaced (the
// links staying), anything else stays as it was. A file of two names, the saver's own, is
// rewritten in place: both names hold the saved text.
void checkSave(QueueModuleProbe& q, SavePath kind, bool secondName) {
  const std::string path = inData("saved.txt");
  std::string target = path;
  switch (kind) {
    case SavePath::Nothing: break;
    case SavePath::File: fuzz::writeDataFile("saved.txt", "old"); break;
    case SavePath::LinkToFile:
      fuzz::writeDataFile("saved-target.txt", "old");
      makeLink("saved-target.txt", "saved.txt");
      target = inData("saved-target.txt");
      break;
    case SavePath::DanglingLink:
      makeLink("saved-target.txt", "saved.txt");
      target = inData("saved-target.txt");
      break;
    case SavePath::Fifo: makeFifo("saved.txt"); break;
    case SavePath::Directory: makeDirectory("saved.txt"); break;
    case SavePath::ReadOnlyFile:
      fuzz::writeDataFile("saved.txt", "old");
      check(chmod(path.c_str(), 0444) == 0, "the fuzz host can make a file read-only");
      break;
    case SavePath::LinkIntoDirectory:
      makeDirectory("sub");
      makeLink("sub/target.txt", "saved.txt");
      target = inData("sub/target.txt");
      break;
  }
  const bool twoNames = secondName && (kind == SavePath::File || kind == SavePath::LinkToFile);
  if (twoNames) addSecondName(target);
  setPath(q, path);
  q.saveDataFile();
  checkNoTemporaries();
  if (twoNames) {
    check(readBack(inData("second-name.txt")) == readBack(target),
          "both names of a file of two names hold the saved text");
  }
  switch (kind) {
    case SavePath::Fifo: check(isFifo(path), "a FIFO stays"); return;
    case SavePath::Directory: check(isDirectory(path), "a directory stays"); return;
    case SavePath::ReadOnlyFile:
      check(readBack(path) == "old" && modeOf(path) == 0444, "a read-only file stays");
      return;
    case SavePath::LinkToFile:
    case SavePath::DanglingLink:
    case SavePath::LinkIntoDirectory: check(isLink(path), "a link stays"); break;
    case SavePath::Nothing:
    case SavePath::File: break;
  }
  checkSavedReadsBack(q, path, target);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::dataDirectory().empty();
  const Start start = decodeStart(data, size);
  const std::size_t skip = size < kHeaderSize ? size : kHeaderSize;
  const std::string file = delimiters(start.padding) +
                           std::string(reinterpret_cast<const char*>(data) + skip, size - skip);
  const bool readable = placeLoadPath(start.load, file);

  QueueModule module(nullptr, 0);
  QueueModuleProbe q(module);
  prepare(q, start);
  setPath(q, inData("data.txt"));
  const SampleBits outputBefore = q.outputValue();
  const int holder = readable && start.sharedLockHeld
                         ? open(inData("data.txt").c_str(), O_RDONLY | O_CLOEXEC)
                         : -1;
  check(holder < 0 || flock(holder, LOCK_SH) == 0, "the fuzz host can lock its files");
  q.loadDataFile();
  if (holder >= 0) close(holder);
  if (readable) {
    checkLoad(q, start, file);
  } else {
    checkNothingLoaded(q, start, outputBefore);
  }
  checkSave(q, start.save, start.secondName);
  fuzz::dataDirectory().empty();
  return 0;
}
