/*
 * Makes the header of a float WAV file and the interleaved frames that follow it. floatWavHeader
 * needs the final frame count up front, because the size fields are derived from it, and it
 * chooses RIFF or RF64 through needsRf64. appendFloatFrames then adds the frames block by block.
 * The caller must append exactly the number announced, as nothing here goes back to correct the
 * sizes.
 */
#include "host/formats/wav_writer.h"

#include <bit>
#include <cstring>

#include "host/common/checked_size.h"
#include "host/common/user_error.h"

namespace semhost {

// The put functions shift their bytes out and work on any host; the memcpy in appendFloatFrames is
// what needs this.
static_assert(std::endian::native == std::endian::little, "samples are copied as they lie");

namespace {

constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr std::uint64_t kBytesPerSample = 4;
// RIFF header, "fmt " chunk of 18 bytes, "fact" chunk and "data" chunk header.
constexpr std::uint64_t kRiffHeaderBytes = 12 + 8 + 18 + 8 + 4 + 8;
// RF64 adds a "ds64" chunk of 28 bytes.
constexpr std::uint64_t kDs64Bytes = 8 + 28;
constexpr std::uint32_t kSizeInDs64 = 0xFFFFFFFF;

void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void put64(std::string& out, std::uint64_t v) {
  put32(out, static_cast<std::uint32_t>(v));
  put32(out, static_cast<std::uint32_t>(v >> 32));
}

std::uint64_t dataBytesOf(std::uint32_t channels, std::uint64_t frames) {
  const auto bytes = checkedProduct({frames, channels, kBytesPerSample});
  // The larger RF64 header is added just to prove that the whole file's size fits 64 bits; the
  // result is the data alone.
  const auto total = bytes ? checkedSum(*bytes, kRiffHeaderBytes + kDs64Bytes) : std::nullopt;
  if (!total) throw UserError("the render is too long for any WAV file (over 2^64 bytes)");
  return *bytes;
}

void putFormat(std::string& out, std::uint16_t channels, std::uint32_t rate) {
  out += "fmt ";
  put32(out, 18);
  put16(out, kFormatIeeeFloat);
  put16(out, channels);
  put32(out, rate);
  // floatWavHeader has already checked that this product fits 32 bits; 48000 Hz in stereo gives
  // 384000.
  put32(out, static_cast<std::uint32_t>(rate * channels * kBytesPerSample));
  put16(out, static_cast<std::uint16_t>(channels * kBytesPerSample));
  put16(out, 32);
  put16(out, 0);  // no format extension
}

}  // namespace

bool needsRf64(std::uint32_t channels, std::uint64_t frames) {
  // The plain header takes 58 bytes, so more than 4294967237 bytes of data call for RF64.
  return dataBytesOf(channels, frames) > 0xFFFFFFFFull - kRiffHeaderBytes;
}

std::string floatWavHeader(std::uint32_t channels, std::uint64_t frames, std::uint64_t rate) {
  if (channels > 0xFFFF) throw UserError("a WAV file holds at most 65535 channels");
  const auto byteRate = checkedProduct({rate, channels, kBytesPerSample});
  if (!byteRate || *byteRate > 0xFFFFFFFFull) {
    throw UserError("a WAV file's rate and channels give a byte rate beyond 32 bits");
  }
  const std::uint64_t dataBytes = dataBytesOf(channels, frames);
  const bool rf64 = needsRf64(channels, frames);
  std::string out;
  if (rf64) {
    out += "RF64";
    put32(out, kSizeInDs64);
    out += "WAVE";
    out += "ds64";
    put32(out, 28);
    put64(out, kRiffHeaderBytes + kDs64Bytes - 8 + dataBytes);  // RIFF size
    put64(out, dataBytes);
    put64(out, frames);  // the fact chunk's sample count
    put32(out, 0);       // no table of other chunk sizes
  } else {
    out += "RIFF";
    // The size leaves out the 8 bytes of the tag and of this field: 100 stereo frames are 800
    // bytes of data and give 850.
    put32(out, static_cast<std::uint32_t>(kRiffHeaderBytes - 8 + dataBytes));
    out += "WAVE";
  }
  putFormat(out, static_cast<std::uint16_t>(channels), static_cast<std::uint32_t>(rate));
  out += "fact";
  put32(out, 4);
  put32(out, rf64 ? kSizeInDs64 : static_cast<std::uint32_t>(frames));
  out += "data";
  put32(out, rf64 ? kSizeInDs64 : static_cast<std::uint32_t>(dataBytes));
  return out;
}

void appendFloatFrames(std::string& out, const std::vector<const float*>& channels,
                       std::int32_t count) {
  const std::size_t at = out.size();
  out.resize(at + memorySize({static_cast<std::uint64_t>(count), channels.size(), kBytesPerSample},
                             "a block of WAV frames"));
  // Taken after the resize, which may move the buffer; the offset skips what the string already
  // held.
  char* to = out.data() + at;
  for (std::int32_t i = 0; i < count; ++i) {
    for (const float* channel : channels) {
      // Copying bytes keeps every bit pattern, NaN payloads included.
      std::memcpy(to, channel + i, kBytesPerSample);
      to += kBytesPerSample;
    }
  }
}

}  // namespace semhost
