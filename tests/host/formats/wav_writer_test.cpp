// Float WAV bytes as semhost apply writes them, read back by libsndfile where the build has it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "host/common/output_file.h"
#include "host/common/temp_directory.h"
#include "host/common/user_error.h"
#include "host/formats/wav_writer.h"
#if SEMHOST_READS_SOUND_FILES
#include "host/formats/sound_file_reader.h"
#endif

namespace {

// WAV headers and frames are built in memory and checked byte by byte; where sound files can be
// read, they are also saved and read back. Samples are compared as bit patterns, for which the
// first two helpers convert between a float and its 32 bits. The same two-channel file serves the
// byte layout test and the read-back test, so both agree on what was written.
float fromBits(std::uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

// Comparing floats directly would take -0.0 for 0.0 and would fail for a NaN that came through
// intact.
std::uint32_t bitsOf(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Reads a little-endian field from its highest byte down: 80 BB 00 00 gives 0xBB80, which is
// 48000. The cast to unsigned char keeps bytes from 0x80 up from being sign-extended into the
// result.
std::uint64_t le(const std::string& bytes, std::size_t at, int width) {
  std::uint64_t v = 0;
  for (int i = width - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

// Values whose bits must come through unchanged: signed zero, a subnormal, a NaN with payload.
const std::vector<float> kLeft = {0.5f, -0.0f, fromBits(0x00000001), fromBits(0x7FC01234)};
const std::vector<float> kRight = {-1.0f, 1e30f, INFINITY, 0.25f};

// The four frames are appended in two calls, with the channel pointers moved on by two, to show
// that frames follow on across blocks.
std::string twoChannelWav(std::uint64_t rate) {
  std::string wav = semhost::floatWavHeader(2, 4, rate);
  semhost::appendFloatFrames(wav, {kLeft.data(), kRight.data()}, 2);
  semhost::appendFloatFrames(wav, {kLeft.data() + 2, kRight.data() + 2}, 2);
  return wav;
}

TEST(FloatWav, HeaderAndInterleavedSampleBits) {
  const std::string wav = twoChannelWav(48000);
  // The header takes 58 bytes, then 4 frames of 2 channels at 4 bytes each: 90 in total. The RIFF
  // size leaves out its own first 8 bytes, so it is 82.
  ASSERT_EQ(wav.size(), 58u + 4 * 2 * 4);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le(wav, 4, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // The format chunk has 18 bytes, not 16, because it ends with a two-byte extension size, found
  // as 0 at offset 36.
  EXPECT_EQ(le(wav, 16, 4), 18u);
  EXPECT_EQ(le(wav, 20, 2), 3u) << "WAVE_FORMAT_IEEE_FLOAT";
  EXPECT_EQ(le(wav, 22, 2), 2u);
  EXPECT_EQ(le(wav, 24, 4), 48000u);
  EXPECT_EQ(le(wav, 28, 4), 48000u * 8);
  EXPECT_EQ(le(wav, 32, 2), 8u);
  EXPECT_EQ(le(wav, 34, 2), 32u);
  EXPECT_EQ(le(wav, 36, 2), 0u);
  EXPECT_EQ(wav.substr(38, 4), "fact");
  EXPECT_EQ(le(wav, 42, 4), 4u);
  EXPECT_EQ(le(wav, 46, 4), 4u) << "frames";
  EXPECT_EQ(wav.substr(50, 4), "data");
  EXPECT_EQ(le(wav, 54, 4), 32u);
  for (std::size_t i = 0; i < 4; ++i) {
    // One frame is 8 bytes, with the left sample first and the right one 4 bytes later.
    EXPECT_EQ(le(wav, 58 + 8 * i, 4), bitsOf(kLeft[i])) << i;
    EXPECT_EQ(le(wav, 62 + 8 * i, 4), bitsOf(kRight[i])) << i;
  }
}

// Past 4 GiB the 32-bit fields cannot hold the sizes: RF64, whose ds64 chunk holds them.
TEST(FloatWav, FilesPastFourGibibytesAreRf64) {
  // The first two rows straddle the limit: 1073741809 mono frames make a file of 4294967294 bytes,
  // and one more makes 4294967298, past 32 bits. In the third, 8 x (2^29 + 2) is 2^32 + 16
  // samples, which 32-bit arithmetic would cut to 16.
  const struct {
    std::uint32_t channels;
    std::uint64_t frames;
    bool rf64;
  } cases[] = {
      {1, (0xFFFFFFFFull - 58) / 4, false},
      {1, (0xFFFFFFFFull - 58) / 4 + 1, true},
      {8, (1ull << 29) + 2, true},  // frames x channels past 2^32
      {2, 1ull << 40, true},
  };
  for (const auto& c : cases) {
    const std::string header = semhost::floatWavHeader(c.channels, c.frames, 48000);
    ASSERT_EQ(semhost::needsRf64(c.channels, c.frames), c.rf64) << c.frames;
    const std::uint64_t data = c.frames * c.channels * 4;
    if (!c.rf64) {
      EXPECT_EQ(header.substr(0, 4), "RIFF");
      EXPECT_EQ(le(header, 54, 4), data);
      continue;
    }
    // The ds64 chunk adds an 8-byte chunk header and 28 bytes of content. Later chunks move by
    // those 36 bytes, so "fmt " goes from 12 to 48 and the data size from 54 to 90.
    ASSERT_EQ(header.size(), 58u + 36);
    EXPECT_EQ(header.substr(0, 4), "RF64");
    EXPECT_EQ(le(header, 4, 4), 0xFFFFFFFFu);
    EXPECT_EQ(header.substr(8, 8), "WAVEds64");
    EXPECT_EQ(le(header, 16, 4), 28u);
    EXPECT_EQ(le(header, 20, 8), header.size() - 8 + data) << "RIFF size";
    EXPECT_EQ(le(header, 28, 8), data);
    EXPECT_EQ(le(header, 36, 8), c.frames);
    EXPECT_EQ(header.substr(48, 4), "fmt ");
    EXPECT_EQ(header.substr(74, 4), "fact");
    EXPECT_EQ(le(header, 82, 4), 0xFFFFFFFFu);
    EXPECT_EQ(header.substr(86, 4), "data");
    EXPECT_EQ(le(header, 90, 4), 0xFFFFFFFFu);
  }
  // This many frames at 8 bytes each come to 2^65 - 8, so the size would overflow even the 64-bit
  // fields.
  EXPECT_THROW(semhost::floatWavHeader(2, ~0ull / 4, 48000), semhost::UserError) << "past 2^64";
  // The channel count is a 16-bit field, which ends at 65535.
  EXPECT_THROW(semhost::floatWavHeader(70000, 1, 48000), semhost::UserError) << "channels";
}

#if SEMHOST_READS_SOUND_FILES
// The first channel, read in blocks of `block` samples, `count` in all.
std::vector<float> firstChannel(const std::string& path, std::int32_t block, std::size_t count) {
  semhost::SoundFileReader reader = semhost::openSoundFile(path);
  std::vector<float> samples(count);
  // The last block is shortened so that the read stays inside the vector.
  for (std::size_t at = 0; at < count; at += block) {
    reader.read(samples.data() + at,
                static_cast<std::int32_t>(std::min<std::size_t>(block, count - at)));
  }
  return samples;
}

TEST(SoundFiles, LibsndfileReadsOurWavBackBitForBitInAnyBlocks) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/two.wav";
  semhost::writeFileAtomically(path, twoChannelWav(44100));
  const semhost::SoundFileReader reader = semhost::openSoundFile(path);
  EXPECT_EQ(reader.sampleRate(), 44100.0);
  EXPECT_EQ(reader.channels(), 2);
  EXPECT_EQ(reader.frames(), 4);
  // Six samples are asked of four frames. With blocks of 3 the second read crosses the end of the
  // file, and with 1024 a single read does.
  for (std::int32_t block : {1, 3, 1024}) {
    const auto samples = firstChannel(path, block, 6);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(samples[i]), bitsOf(kLeft[i])) << i;
    EXPECT_EQ(samples[4], 0.0f) << "past the end";
    EXPECT_EQ(samples[5], 0.0f);
  }
}

// A header may claim far more than the file holds: 8 channels of 2^29 + 2 frames is past 2^32
// samples, in a file of a few bytes. Reading takes what is there and 0.0 after it.
TEST(SoundFiles, ClaimedFramesBeyondTheFileReadAsZero) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/claims.wav";
  std::string wav = semhost::floatWavHeader(8, (1ull << 29) + 2, 48000);
  std::vector<std::vector<float>> channels(8, std::vector<float>(3, 0.75f));
  std::vector<const float*> pointers;
  for (const auto& c : channels) pointers.push_back(c.data());
  // Only 3 frames, 96 bytes of samples, follow a header that claims 2^29 + 2.
  semhost::appendFloatFrames(wav, pointers, 3);
  semhost::writeFileAtomically(path, wav);
  // Two reads of 100000: the first runs past the real data and the second starts beyond it, so the
  // first channel gives three samples of 0.75 and 199997 zeros.
  const auto samples = firstChannel(path, 100000, 200000);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), 0.75f), 3);
  EXPECT_EQ(std::count(samples.begin(), samples.end(), 0.0f), 200000 - 3);
}

TEST(SoundFiles, UnreadableOnesNameTheFile) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/not.wav";
  semhost::writeFileAtomically(path, "RIFF, but not really");
  // One file exists but holds no valid WAV data, the other does not exist; either error must
  // contain the path.
  for (const std::string& file : {path, dir.path() + "/missing.wav"}) {
    try {
      semhost::openSoundFile(file);
      ADD_FAILURE() << file;
    } catch (const semhost::UserError& e) {
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
  }
}
#endif

}  // namespace
