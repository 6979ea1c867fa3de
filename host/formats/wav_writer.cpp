#include "host/formats/wav_writer.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "host/user_error.h"

namespace semhost {

static_assert(std::endian::native == std::endian::little, "samples are copied as they lie");

namespace {

constexpr std::uint16_t kFormatIeeeFloat = 3;
constexpr std::uint32_t kBytesPerSample = 4;
// RIFF header, "fmt " chunk of 18 bytes, "fact" chunk and "data" chunk header.
constexpr std::uint32_t kHeaderBytes = 12 + 8 + 18 + 8 + 4 + 8;

void put16(std::string& out, std::uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void put32(std::string& out, std::uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out += static_cast<char>((v >> shift) & 0xFF);
}

void putHeader(std::string& out, std::uint16_t channels, std::uint32_t frames, std::uint32_t rate) {
  const std::uint32_t dataBytes = frames * channels * kBytesPerSample;
  out += "RIFF";
  put32(out, kHeaderBytes - 8 + dataBytes);
  out += "WAVE";
  out += "fmt ";
  put32(out, 18);
  put16(out, kFormatIeeeFloat);
  put16(out, channels);
  put32(out, rate);
  put32(out, rate * channels * kBytesPerSample);
  put16(out, static_cast<std::uint16_t>(channels * kBytesPerSample));
  put16(out, 32);
  put16(out, 0);  // no format extension
  out += "fact";
  put32(out, 4);
  put32(out, frames);
  out += "data";
  put32(out, dataBytes);
}

}  // namespace

std::string floatWavBytes(const std::vector<const Trace*>& channels, double sampleRate) {
  const std::size_t frames = channels.empty() ? 0 : channels.front()->samples.size();
  const std::uint64_t dataBytes = std::uint64_t{frames} * channels.size() * kBytesPerSample;
  if (channels.size() > 0xFFFF || dataBytes > 0xFFFFFFFFull - kHeaderBytes) {
    throw UserError(
        "the render is too long for a WAV file (over 4 GiB); use --csv or fewer "
        "--seconds");
  }
  std::string out;
  out.reserve(kHeaderBytes + dataBytes);
  putHeader(out, static_cast<std::uint16_t>(channels.size()), static_cast<std::uint32_t>(frames),
            static_cast<std::uint32_t>(std::lround(sampleRate)));
  for (std::size_t i = 0; i < frames; ++i) {
    for (const Trace* channel : channels) {
      char bytes[kBytesPerSample];
      std::memcpy(bytes, &channel->samples[i], kBytesPerSample);
      out.append(bytes, kBytesPerSample);
    }
  }
  return out;
}

}  // namespace semhost
