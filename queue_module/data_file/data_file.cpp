#include <cstdlib>
#include <cstring>

#include "queue_module/data_file/file_store.h"
#include "queue_module/data_file/number_text.h"
#include "queue_module/queue_module.h"

namespace vornel {

namespace {

// The file's separators: comma, line feed, tab, space and carriage return.
bool isDelimiter(char c) { return c == ',' || c == '\n' || c == '\t' || c == ' ' || c == '\r'; }

// Splits zero-terminated text into tokens at runs of delimiters, skipping leading ones; the
// text ends at its first zero byte.
class Tokens {
 public:
  explicit Tokens(const char* text) : at_(text) {}
  // The next token as [begin, end); false when there is none.
  bool next(const char*& begin, const char*& end) {
    while (*at_ != '\0' && isDelimiter(*at_)) ++at_;
    if (*at_ == '\0') return false;
    begin = at_;
    while (*at_ != '\0' && !isDelimiter(*at_)) ++at_;
    end = at_;
    return true;
  }

 private:
  const char* at_;
};

// A growing text in malloc'd storage. Every append first asks for room for `kRoomPerAppend`
// bytes; an answer of null means memory ran out.
class TextBuilder {
 public:
  static constexpr std::size_t kRoomPerAppend = kMaxSlotTextLength + 2;
  ~TextBuilder() { std::free(bytes_); }

  // Room for at least kRoomPerAppend bytes at the end, or null.
  char* room() {
    if (capacity_ - size_ < kRoomPerAppend && !grow()) return nullptr;
    return bytes_ + size_;
  }
  void commit(char* end) { size_ = static_cast<std::size_t>(end - bytes_); }
  char* bytes() { return bytes_; }
  std::size_t size() const { return size_; }

 private:
  bool grow() {
    const std::size_t wanted = capacity_ < 4096 ? 4096 : capacity_;
    if (wanted > SIZE_MAX - capacity_) return false;
    void* bigger = std::realloc(bytes_, capacity_ + wanted);
    if (bigger == nullptr) return false;
    bytes_ = static_cast<char*>(bigger);
    capacity_ += wanted;
    return true;
  }

  char* bytes_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

char* appendSeparator(char* out) {
  out[0] = ',';
  out[1] = ' ';
  return out + 2;
}

char* appendLineEnd(char* out) {
  out[0] = '\r';
  out[1] = '\n';
  return out + 2;
}

}  // namespace

void QueueModule::resolveAndLoad() noexcept {
  callHost(HostRequest::ResolvePath, kFileNamePin, kResolvedPathSize, resolvedPath);
  // A host that fills the whole buffer still leaves a terminated path.
  resolvedPath[kResolvedPathSize - 1] = '\0';
  loadDataFile();
}

// The text: "<writePos>, " then the slots times ten, ten to a line, separated by ", ", every
// line ending in "\r\n" (the last one included, in place of a trailing ", ").
void QueueModule::saveDataFile() noexcept {
  if (slots == nullptr) return;
  TextBuilder text;
  char* out = text.room();
  if (out == nullptr) return;
  text.commit(appendSeparator(writeInt32(out, writePos)));
  for (std::int32_t i = 0; i < length; ++i) {
    out = text.room();
    if (out == nullptr) return;
    out = writeSlotText(out, slots[i]);
    const bool endsLine = i % 10 == 9 || i == length - 1;
    text.commit(endsLine ? appendLineEnd(out) : appendSeparator(out));
  }
  replaceFile(resolvedPath, text.bytes(), text.size());
}

// Reads the write position and then up to `length` values; slots beyond the file's values keep
// theirs. Positions always end up inside the queue: a write position outside 0 .. length - 1
// (from a longer queue, negative, or wrapped) is treated as a resize treats one past the end.
void QueueModule::loadDataFile() noexcept {
  if (slots == nullptr && !resize()) return;
  writePos = 0;
  readPos = 1 % length;
  FileText file;
  if (!readWholeFile(resolvedPath, file)) return;
  Tokens tokens(file.data());
  const char* begin;
  const char* end;
  if (tokens.next(begin, end)) {
    const std::int32_t position = parseWritePosition(begin, end);
    if (position >= 0 && position < length) {
      writePos = position;
      readPos = (position + 1) % length;
    } else {
      resetPositions();
    }
  }
  for (std::int32_t i = 0; i < length && tokens.next(begin, end); ++i) {
    slots[i] = parseSlotBits(begin, end);
  }
  outputValue = slots[writePos];
}

}  // namespace vornel
