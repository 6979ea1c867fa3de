// The files semhost apply writes: float WAV bytes (read back by libsndfile where the build has
// it), CSV text, and the replace-whole-or-not-at-all writing of outputs; and the temporary
// directory that semhost, the tests and the fuzz targets work in.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>

#include "host/formats/csv_writer.h"
#include "host/formats/wav_writer.h"
#include "host/output_file.h"
#include "host/temp_directory.h"
#include "host/user_error.h"
#if SEMHOST_READS_SOUND_FILES
#include "host/formats/sound_file_reader.h"
#endif

namespace {

using semhost::readFile;
using semhost::Trace;

// Copies the bits instead of converting the number: 0x00000001 becomes the smallest subnormal, not
// 1.0f.
float fromBits(std::uint32_t bits) {
  float v;
  std::memcpy(&v, &bits, sizeof v);
  return v;
}

std::uint32_t bitsOf(float v) {
  std::uint32_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  return bits;
}

// Works from the highest byte down, so the host's byte order plays no part: 80 BB 00 00 gives 0,
// 0, 0xBB, then 0xBB80, which is 48000. The cast to unsigned char keeps bytes from 0x80 up from
// being sign-extended over the others.
std::uint32_t le32(const std::string& bytes, std::size_t at) {
  std::uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(bytes[at + i]);
  return v;
}

std::uint16_t le16(const std::string& bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                    static_cast<unsigned char>(bytes[at + 1]) << 8);
}

// Values whose bits must come through unchanged: signed zero, a subnormal, a NaN with payload.
const Trace kLeft{"Left", true, {0.5f, -0.0f, fromBits(0x00000001), fromBits(0x7FC01234)}};
// 1e30 and infinity would not survive clipping or a detour through integer samples. Both traces
// hold four samples, the count the loops below rely on.
const Trace kRight{"Right", true, {-1.0f, 1e30f, INFINITY, 0.25f}};

TEST(FloatWav, HeaderAndInterleavedSampleBits) {
  const std::string wav = semhost::floatWavBytes({&kLeft, &kRight}, 48000.4);
  // 58 bytes of header, then 4 frames of 2 channels of 4 bytes make 90. This is an ASSERT because
  // the reads below index up to the last byte.
  ASSERT_EQ(wav.size(), 58u + 4 * 2 * 4);
  EXPECT_EQ(wav.substr(0, 4), "RIFF");
  EXPECT_EQ(le32(wav, 4), wav.size() - 8);
  EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
  // The format chunk has 18 bytes: 16 of fields and a 2-byte extension size, which is checked to
  // be 0 at byte 36.
  EXPECT_EQ(le32(wav, 16), 18u);
  EXPECT_EQ(le16(wav, 20), 3) << "WAVE_FORMAT_IEEE_FLOAT";
  EXPECT_EQ(le16(wav, 22), 2);
  EXPECT_EQ(le32(wav, 24), 48000u);
  EXPECT_EQ(le32(wav, 28), 48000u * 8);
  EXPECT_EQ(le16(wav, 32), 8);
  EXPECT_EQ(le16(wav, 34), 32);
  EXPECT_EQ(le16(wav, 36), 0);
  EXPECT_EQ(wav.substr(38, 4), "fact");
  EXPECT_EQ(le32(wav, 42), 4u);
  EXPECT_EQ(le32(wav, 46), 4u) << "frames";
  EXPECT_EQ(wav.substr(50, 4), "data");
  EXPECT_EQ(le32(wav, 54), 32u);
  for (std::size_t i = 0; i < 4; ++i) {
    // A frame takes 8 bytes, left sample first: frame 1 has its left sample at byte 66 and its
    // right one at byte 70.
    EXPECT_EQ(le32(wav, 58 + 8 * i), bitsOf(kLeft.samples[i])) << i;
    EXPECT_EQ(le32(wav, 62 + 8 * i), bitsOf(kRight.samples[i])) << i;
  }
}

#if SEMHOST_READS_SOUND_FILES
TEST(FloatWav, LibsndfileReadsItBackBitForBit) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/two.wav";
  semhost::writeFileAtomically(path, semhost::floatWavBytes({&kLeft, &kRight}, 44100.0));
  const semhost::SoundFile sound = semhost::readSoundFile(path);
  EXPECT_EQ(sound.sampleRate, 44100.0);
  EXPECT_EQ(sound.channels, 2);
  // The file has two channels of four samples, but the reader hands back only the first, hence 4
  // and not 8.
  ASSERT_EQ(sound.samples.size(), 4u) << "the first channel";
  for (std::size_t i = 0; i < 4; ++i) EXPECT_EQ(bitsOf(sound.samples[i]), bitsOf(kLeft.samples[i]));
}

TEST(SoundFiles, UnreadableOnesNameTheFile) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/not.wav";
  semhost::writeFileAtomically(path, "RIFF, but not really");
  // One file exists but has no valid header behind its RIFF letters, the other does not exist;
  // both must end in a UserError that contains the path.
  for (const std::string& file : {path, dir.path() + "/missing.wav"}) {
    try {
      semhost::readSoundFile(file);
      ADD_FAILURE() << file;
    } catch (const semhost::UserError& e) {
      EXPECT_NE(std::string(e.what()).find(file), std::string::npos) << e.what();
    }
  }
}
#endif

TEST(Csv, OneRowPerSampleInShortestExactText) {
  const std::vector<Trace> traces = {
      {"In", false, {0.1f, -0.0f, 1e-45f}},
      {"Out, \"x\"", true, {NAN, -INFINITY, 16777216.0f}},
  };
  // Numbers take the shortest text that reads back as the same float, so 0.1f is 0.1 and not
  // 0.100000001. The second name holds a comma and quotes, so it is quoted as a whole and its
  // inner quotes are doubled.
  EXPECT_EQ(semhost::csvText(traces),
            "sample,In,\"Out, \"\"x\"\"\"\n"
            "0,0.1,nan\n"
            "1,-0,-inf\n"
            "2,1e-45,16777216\n");
}

TEST(OutputFile, ReplacesWholeOrLeavesTheOldFile) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string path = dir.path() + "/out.wav";
  // Nothing exists at the path yet, so this must return without throwing; the same call throws
  // once the file is there.
  semhost::refuseToOverwrite(path, false);
  semhost::writeFileAtomically(path, "first");
  EXPECT_THROW(semhost::refuseToOverwrite(path, false), semhost::UserError);
  semhost::refuseToOverwrite(path, true);
  semhost::writeFileAtomically(path, "second");
  EXPECT_EQ(readFile(path), "second");

  // A target that cannot be replaced (a non-empty directory) keeps it and leaves no part file.
  const std::string blocked = dir.path() + "/blocked";
  // The inner directory makes the target non-empty, so a rename cannot replace it.
  std::filesystem::create_directories(blocked + "/inside");
  EXPECT_THROW(semhost::writeFileAtomically(blocked, "third"), semhost::UserError);
  EXPECT_TRUE(std::filesystem::is_directory(blocked + "/inside"));
  // Counting the entries finds a leftover part file whatever its name.
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2u) << "out.wav and blocked only";
}

#if !defined(_WIN32)
TEST(OutputFile, ALinkStaysALinkAndStreamsAreWrittenDirectly) {
  semhost::TempDirectory dir("semhost-test-");
  const std::string file = dir.path() + "/real.csv";
  const std::string link = dir.path() + "/link.csv";
  semhost::writeFileAtomically(file, "old");
  std::filesystem::create_symlink(file, link);
  EXPECT_THROW(semhost::refuseToOverwrite(link, false), semhost::UserError);
  // Renaming a new file onto the link's own path would replace the link and leave real.csv old, so
  // the write has to go to the link's target.
  semhost::writeFileAtomically(link, "new");
  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(readFile(file), "new");

  // The device exists, yet it is accepted without leave to overwrite, since writing to it replaces
  // no file.
  semhost::refuseToOverwrite("/dev/null", false);
  semhost::writeFileAtomically("/dev/null", "discarded");
  EXPECT_TRUE(std::filesystem::is_character_file("/dev/null"));
}
#endif

// empty() leaves the directory and nothing in it, whatever it held; the destructor removes it.
TEST(TempDirectory, EmptiesAndRemovesWhatItHolds) {
  // Declared outside the block so that the path can still be checked after the destructor has run.
  std::string path;
  {
    semhost::TempDirectory dir("semhost-test-");
    path = dir.path();
    ASSERT_TRUE(dir.write("file.txt", "bytes"));
    std::filesystem::create_directories(dir.file("folder/inner"));
    ASSERT_TRUE(dir.write("folder/inner/deep.txt", "deeper"));
    EXPECT_EQ(dir.read("file.txt"), "bytes");
    EXPECT_EQ(dir.read("folder/inner/deep.txt"), "deeper");
    EXPECT_EQ(dir.read("folder"), std::nullopt) << "a directory is no regular file";
    EXPECT_EQ(dir.read("missing.txt"), std::nullopt);
    // write() does not create parent directories; it reports failure by returning false.
    EXPECT_FALSE(dir.write("missing/file.txt", "x"));
    dir.empty();
    EXPECT_TRUE(std::filesystem::is_directory(path));
    EXPECT_TRUE(std::filesystem::is_empty(path));
    // The directory must stay usable after empty(). A file of no bytes reads as an empty string,
    // distinct from the nullopt of a missing one.
    ASSERT_TRUE(dir.write("again.txt", ""));
    EXPECT_EQ(dir.read("again.txt"), "");
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

}  // namespace
