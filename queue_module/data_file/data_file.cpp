#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "queue_module/data_file/file_store.h"
#include "queue_module/data_file/number_text.h"
#include "queue_module/queue_module.h"
#include "queue_module/queue_pins.h"

namespace vornel {

namespace {

// The file's separators: comma, line feed, tab, space and carriage return.
bool isDelimiter(char c) { return c == ',' || c == '\n' || c == '\t' || c == ' ' || c == '\r'; }

// The text of an open file, read in pieces through a buffer of kPieceSize bytes and split into
// tokens at runs of delimiters (leading ones skipped). The text ends at the file's first zero byte
// or at its end; nothing past that is read.
class FileTokens {
 public:
  static constexpr std::size_t kPieceSize = 64 * 1024;

  explicit FileTokens(FileReader& file)
      : file_(file), buffer_(static_cast<char*>(std::malloc(kPieceSize))) {}
  ~FileTokens() { std::free(buffer_); }
  FileTokens(const FileTokens&) = delete;
  FileTokens& operator=(const FileTokens&) = delete;

  // Moves to the start of the next token; false when the text ends first.
  bool next() noexcept {
    for (;;) {
      while (at_ != end_ && isDelimiter(*at_)) ++at_;
      if (at_ != end_) return true;
      if (!readPiece()) return false;
    }
  }

  // The token at the current position, when it ends within the buffered piece: [begin, end).
  // False when it may go on in the next piece; feed() then reads it.
  bool whole(const char*& begin, const char*& end) noexcept {
    const char* const stop = tokenEnd();
    if (stop == end_ && !textEnded_) return false;
    begin = at_;
    end = stop;
    at_ = stop;
    return true;
  }

  // Hands the token at the current position to `reader` (a number reader's take()) part by part,
  // reading on until it ends.
  template <typename Reader>
  void feed(Reader& reader) noexcept {
    for (;;) {
      const char* const stop = tokenEnd();
      reader.take(at_, stop);
      at_ = stop;
      if (stop != end_ || !readPiece()) return;
    }
  }

  // True when reading the file failed (or the buffer could not be allocated): the tokens seen
  // may not be the file's.
  bool failed() const noexcept { return failed_; }

 private:
  const char* tokenEnd() const noexcept {
    const char* p = at_;
    while (p != end_ && !isDelimiter(*p)) ++p;
    return p;
  }

  // Replaces the buffered piece with the next one; false at the end of the text.
  bool readPiece() noexcept {
    if (textEnded_) return false;
    const std::ptrdiff_t n = buffer_ == nullptr ? -1 : file_.read(buffer_, kPieceSize);
    if (n <= 0) {
      failed_ = n < 0;
      textEnded_ = true;
      return false;
    }
    at_ = buffer_;
    end_ = buffer_ + n;
    if (const void* zero = std::memchr(buffer_, '\0', static_cast<std::size_t>(n))) {
      end_ = static_cast<const char*>(zero);
      textEnded_ = true;
    }
    return true;
  }

  FileReader& file_;
  char* const buffer_;
  const char* at_ = nullptr;  // the unread part of the buffered piece: [at_, end_)
  const char* end_ = nullptr;
  bool textEnded_ = false;  // no piece follows the buffered one
  bool failed_ = false;
};

// The next token read as a number: `whole(begin, end)` when it lies within one piece, else a
// fresh Reader fed with its parts and asked through `value`.
template <typename Reader, typename Whole, typename Value>
auto readToken(FileTokens& tokens, Whole whole, Value value) noexcept {
  const char* begin;
  const char* end;
  if (tokens.whole(begin, end)) return whole(begin, end);
  Reader reader;
  tokens.feed(reader);
  return (reader.*value)();
}

// Slot values read ahead of storing them, at most `limit` of them, in malloc'd storage that grows
// with their number.
class StagedValues {
 public:
  explicit StagedValues(std::int32_t limit) : limit_(limit) {}
  ~StagedValues() { std::free(values_); }
  StagedValues(const StagedValues&) = delete;
  StagedValues& operator=(const StagedValues&) = delete;

  bool full() const noexcept { return size_ == limit_; }
  // Adds a value when not full(); false when memory runs out.
  bool push(SampleBits value) noexcept {
    if (size_ == capacity_ && !grow()) return false;
    values_[size_++] = value;
    return true;
  }
  void copyTo(SampleBits* slots) const noexcept {
    if (size_ != 0) std::memcpy(slots, values_, static_cast<std::size_t>(size_) * sizeof *slots);
  }

 private:
  // Room for twice as many values (at least kFirstCapacity), never more than limit_.
  bool grow() noexcept {
    constexpr std::int64_t kFirstCapacity = 1024;
    const std::int64_t doubled = std::max(2 * std::int64_t{capacity_}, kFirstCapacity);
    const auto wanted = static_cast<std::int32_t>(std::min(doubled, std::int64_t{limit_}));
    void* bigger = std::realloc(values_, static_cast<std::size_t>(wanted) * sizeof *values_);
    if (bigger == nullptr) return false;
    values_ = static_cast<SampleBits*>(bigger);
    capacity_ = wanted;
    return true;
  }

  const std::int32_t limit_;
  SampleBits* values_ = nullptr;
  std::int32_t size_ = 0;
  std::int32_t capacity_ = 0;
};

// What a load takes from the file: the first token as the write position, when there is one, and
// the values of up to `length` tokens after it.
struct FileContents {
  explicit FileContents(std::int32_t length) : values(length) {}
  bool hasPosition = false;
  std::int32_t position = 0;
  StagedValues values;
};

// Reads the tokens that a load uses and no more. False when reading fails or memory runs out.
bool readContents(FileReader& file, FileContents& contents) noexcept {
  FileTokens tokens(file);
  if (tokens.next()) {
    contents.hasPosition = true;
    contents.position =
        readToken<WritePositionReader>(tokens, parseWritePosition, &WritePositionReader::value);
  }
  while (!contents.values.full() && tokens.next()) {
    const SampleBits value = readToken<ValueReader>(tokens, parseSlotBits, &ValueReader::slotBits);
    if (!contents.values.push(value)) return false;
  }
  return !tokens.failed();
}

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
  callHost(HostRequest::ResolvePath, queue_pin::kFileName, kResolvedPathSize, resolvedPath);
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
// Memory stays bounded by the values used, whatever the file's size and its tokens' lengths. The
// values are stored only once the file has been read that far: a file that cannot be read leaves
// the slots and outputValue as they were.
void QueueModule::loadDataFile() noexcept {
  if (slots == nullptr && !resize()) return;
  writePos = 0;
  readPos = 1 % length;
  FileReader file;
  if (!file.open(resolvedPath)) return;
  FileContents contents(length);
  if (!readContents(file, contents)) return;
  if (contents.hasPosition) {
    if (contents.position >= 0 && contents.position < length) {
      writePos = contents.position;
      readPos = (contents.position + 1) % length;
    } else {
      resetPositions();
    }
  }
  contents.values.copyTo(slots);
  outputValue = slots[writePos];
}

}  // namespace vornel
