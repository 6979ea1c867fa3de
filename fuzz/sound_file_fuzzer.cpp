// Sound-file input: the bytes are a sound file (WAV, RF64, AIFF, FLAC or anything else
// libsndfile reads) opened through libsndfile's virtual I/O and read by semhost's reader in
// blocks, as a render reads an --audio file. Whatever frame and channel counts the header
// claims, the reader must stay inside its buffers (AddressSanitizer) and write every sample
// asked for: two readings into buffers prefilled with different bits must agree bit for bit.
#include <sndfile.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/common/user_error.h"
#include "host/formats/sound_file_reader.h"

namespace {

using fuzz::check;

struct Memory {
  const std::uint8_t* data;
  sf_count_t size;
  sf_count_t at = 0;
};

sf_count_t length(void* user) { return static_cast<Memory*>(user)->size; }

sf_count_t seek(sf_count_t offset, int whence, void* user) {
  auto* m = static_cast<Memory*>(user);
  const sf_count_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m->at : m->size;
  if (offset > m->size || offset < -m->size) return -1;
  const sf_count_t to = base + offset;
  if (to < 0 || to > m->size) return -1;
  return m->at = to;
}

sf_count_t read(void* out, sf_count_t count, void* user) {
  auto* m = static_cast<Memory*>(user);
  const sf_count_t n = std::clamp<sf_count_t>(count, 0, m->size - m->at);
  if (n > 0) std::memcpy(out, m->data + m->at, static_cast<std::size_t>(n));
  m->at += n;
  return n;
}

sf_count_t write(const void*, sf_count_t, void*) { return 0; }
sf_count_t tell(void* user) { return static_cast<Memory*>(user)->at; }

// Samples asked for in all: past the end of small files, bounded for speed.
constexpr std::int32_t kMostSamples = 1 << 17;

// The samples the reader gives, in blocks of `block`, into buffers first filled with `fill`'s
// bits; empty when libsndfile does not open the bytes or the reader refuses them.
std::vector<std::uint32_t> reading(const std::vector<std::uint8_t>& bytes, std::int32_t block,
                                   std::uint32_t fill) {
  Memory memory{bytes.data(), static_cast<sf_count_t>(bytes.size())};
  SF_VIRTUAL_IO io{&length, &seek, &read, &write, &tell};
  SF_INFO info{};
  SNDFILE* file = sf_open_virtual(&io, SFM_READ, &info, &memory);
  if (file == nullptr) return {};
  std::vector<std::uint32_t> bits;
  try {
    semhost::SoundFileReader reader(file, info);
    check(reader.channels() >= 1 && reader.frames() >= 0, "a channel and a frame count");
    std::vector<float> samples(static_cast<std::size_t>(block));
    for (std::int32_t done = 0; done < kMostSamples; done += block) {
      std::fill(samples.begin(), samples.end(), std::bit_cast<float>(fill));
      reader.read(samples.data(), block);
      for (float v : samples) bits.push_back(std::bit_cast<std::uint32_t>(v));
    }
  } catch (const semhost::UserError&) {
    return {};  // a channel count beyond the reader: refused, the file closed with the reader
  }
  return bits;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A block size from the first byte, 1 to 65536 samples, as render blocks vary.
  const std::int32_t block = size > 0 ? 1 << (data[0] % 17) : 1;
  const std::vector<std::uint8_t> bytes(data, data + size);  // exactly sized
  const auto first = reading(bytes, block, 0x7FA00001u);
  const auto second = reading(bytes, block, 0x7FA00002u);
  check(first == second, "every sample asked for is written, the same on every reading");
  return 0;
}
