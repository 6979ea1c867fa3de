// The data file reader and writer. Each input is a queue length and a starting state (no slots
// yet, or slots holding a known pattern; where the file's bytes start) followed by the file's
// bytes. After the load the queue invariants must hold, the slots must hold the file's values as
// strtok and the number readers find them (the others keeping theirs), and a save of the result
// must read back into a fresh queue as the same slots to within the file's precision.
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz/data_directory.h"
#include "fuzz/fuzz_check.h"
#include "queue_module/file_store.h"
#include "queue_module/number_text.h"
#include "queue_module/queue_module.h"

namespace {

using fuzz::check;
using vornel::QueueModule;
using vornel::SampleBits;

constexpr std::int32_t kMaxLength = 4096;

// The loader reads files in pieces of 64 KiB.
constexpr std::size_t kPieceSize = 64 * 1024;

struct Start {
  std::int32_t length;
  bool hasSlots;
  std::size_t padding;  // delimiters ahead of the input's text in the file
};

// Byte 0 picks a short queue (most inputs) or, with byte 1, one of up to kMaxLength slots; bit 0
// of byte 2 says whether slots exist before the load, and bit 1 puts the input's text behind
// delimiters that end up to 63 bytes (the rest of byte 2) short of the first piece's end, so that
// its tokens lie across the end of the piece.
Start decodeStart(const std::uint8_t* data, std::size_t size) {
  const std::uint8_t b0 = size > 0 ? data[0] : 0;
  const std::uint8_t b1 = size > 1 ? data[1] : 0;
  const std::uint8_t b2 = size > 2 ? data[2] : 0;
  const std::int32_t length = b0 < 192 ? 1 + b0 % 24 : 1 + ((b0 << 8) | b1) % kMaxLength;
  const std::size_t padding = (b2 & 2) != 0 ? kPieceSize - (b2 >> 2) : 0;
  return {length, (b2 & 1) != 0, padding};
}

// `count` delimiters of every kind.
std::string delimiters(std::size_t count) {
  std::string run(count, ',');
  for (std::size_t i = 0; i < count; ++i) run[i] = ",\n\t \r"[i % 5];
  return run;
}

// The slot values the test puts in place before a load: distinct, and none a file value could
// easily produce.
SampleBits pattern(std::int32_t i) { return 0x7F800001u + static_cast<SampleBits>(i); }

void setPath(QueueModule& q, const std::string& path) {
  check(path.size() < sizeof q.resolvedPath, "data path fits");
  std::memcpy(q.resolvedPath, path.c_str(), path.size() + 1);
}

void prepare(QueueModule& q, const Start& start) {
  q.length = start.length;
  q.previousLength = start.length;
  if (!start.hasSlots) return;
  check(q.resize(), "small queues can be allocated");
  for (std::int32_t i = 0; i < start.length; ++i) q.slots[i] = pattern(i);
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

void checkLoad(const QueueModule& q, const Start& start, const std::string& file) {
  check(q.slots != nullptr, "a load leaves slots");
  check(q.length == start.length, "a load keeps the length");
  fuzz::checkPositions(q);
  check(q.outputValue == q.slots[q.writePos], "outputValue == slots[writePos]");
  const std::vector<std::string> tokens = tokensOf(file);
  if (!tokens.empty()) {
    const std::string& first = tokens[0];
    const std::int32_t position =
        vornel::parseWritePosition(first.data(), first.data() + first.size());
    if (position >= 0 && position < q.length)
      check(q.writePos == position, "write position from the file");
  }
  for (std::int32_t i = 0; i < q.length; ++i) {
    const std::size_t token = static_cast<std::size_t>(i) + 1;
    if (token < tokens.size()) {
      const std::string& t = tokens[token];
      check(q.slots[i] == vornel::parseSlotBits(t.data(), t.data() + t.size()),
            "slot i from value token i");
    } else {
      check(q.slots[i] == (start.hasSlots ? pattern(i) : 0u),
            "slots beyond the file's values keep theirs");
    }
  }
}

std::size_t count(const std::string& text, const std::string& what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

std::string readBack(const std::string& path) {
  vornel::FileText text;
  check(vornel::readWholeFile(path.c_str(), text), "the saved file exists");
  return std::string(text.data(), text.size());
}

// One line per ten slots (the last one shorter), each ending "\r\n"; the write position and
// every slot one token.
void checkSavedText(const QueueModule& q, const std::string& text) {
  check(text.size() >= 2 && text.compare(text.size() - 2, 2, "\r\n") == 0,
        "the file ends with a line end");
  check(count(text, "\r\n") == static_cast<std::size_t>((q.length + 9) / 10),
        "ten slots to a line");
  check(tokensOf(text).size() == static_cast<std::size_t>(q.length) + 1,
        "write position and every slot");
  check(text.rfind(std::to_string(q.writePos) + ", ", 0) == 0,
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

void checkSaveReadsBack(QueueModule& q) {
  const std::string path = fuzz::dataDirectory() + "/saved.txt";
  setPath(q, path);
  q.saveDataFile();
  checkSavedText(q, readBack(path));
  QueueModule again(nullptr, 0);
  again.length = q.length;
  again.previousLength = q.length;
  setPath(again, path);
  again.loadDataFile();
  check(again.writePos == q.writePos && again.readPos == q.readPos, "positions come back");
  for (std::int32_t i = 0; i < q.length; ++i) checkSameSlot(q.slots[i], again.slots[i]);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::emptyDataDirectory();
  const Start start = decodeStart(data, size);
  const std::size_t skip = size < 3 ? size : 3;
  const std::string file = delimiters(start.padding) +
                           std::string(reinterpret_cast<const char*>(data) + skip, size - skip);
  const std::string path = fuzz::dataDirectory() + "/data.txt";
  fuzz::writeFile(path, file);

  QueueModule q(nullptr, 0);
  prepare(q, start);
  setPath(q, path);
  q.loadDataFile();
  checkLoad(q, start, file);
  checkSaveReadsBack(q);
  return 0;
}
