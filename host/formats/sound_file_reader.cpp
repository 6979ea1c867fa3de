#include "host/formats/sound_file_reader.h"

#include <algorithm>

#include "host/common/path_kind.h"
#include "host/common/user_error.h"

namespace semhost {

namespace {

// Samples read from the file at a time (all channels): 256 KiB whatever the channel count, so
// that no frames x channels product is ever formed from the header's numbers.
constexpr std::size_t kReadSamples = 65536;

}  // namespace

SoundFileReader::SoundFileReader(SNDFILE* file, const SF_INFO& info)
    : file_(file, &sf_close),
      sampleRate_(info.samplerate),
      channels_(std::max(info.channels, 1)),
      frames_(std::max<sf_count_t>(info.frames, 0)) {
  // libsndfile caps the channels far below this; the check keeps the buffer bounded regardless.
  if (static_cast<std::size_t>(channels_) > kReadSamples) {
    throw UserError("a sound file of " + std::to_string(channels_) + " channels is beyond semhost");
  }
  const std::size_t framesPerRead = kReadSamples / static_cast<std::size_t>(channels_);
  frameBuffer_.resize(framesPerRead * static_cast<std::size_t>(channels_));
}

void SoundFileReader::read(float* out, std::int32_t count) {
  const std::size_t framesPerRead = frameBuffer_.size() / static_cast<std::size_t>(channels_);
  std::int32_t done = 0;
  while (done < count && !ended_) {
    const auto want = static_cast<sf_count_t>(
        std::min<std::size_t>(framesPerRead, static_cast<std::size_t>(count - done)));
    const sf_count_t got = sf_readf_float(file_.get(), frameBuffer_.data(), want);
    const auto frames = static_cast<std::int32_t>(std::clamp<sf_count_t>(got, 0, want));
    for (std::int32_t i = 0; i < frames; ++i) {
      out[done + i] = frameBuffer_[static_cast<std::size_t>(i) * channels_];
    }
    done += frames;
    ended_ = frames < want;
  }
  std::fill(out + done, out + count, 0.0f);
}

std::int64_t SoundFileReader::readToEnd() {
  std::int64_t frames = 0;
  for (;;) {
    const auto want =
        static_cast<sf_count_t>(frameBuffer_.size() / static_cast<std::size_t>(channels_));
    const sf_count_t got = sf_readf_float(file_.get(), frameBuffer_.data(), want);
    if (got <= 0) break;
    frames += got;
    if (got < want) break;
  }
  ended_ = true;
  return frames;
}

SoundFileReader openSoundFile(const std::string& path) {
  requireRegularFile(path);
  SF_INFO info{};
  SNDFILE* file = sf_open(path.c_str(), SFM_READ, &info);
  if (file == nullptr) {
    throw UserError("cannot read sound file " + path + ": " + sf_strerror(nullptr));
  }
  return SoundFileReader(file, info);
}

}  // namespace semhost
