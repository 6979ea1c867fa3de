#include "host/formats/sound_file_reader.h"

#include <sndfile.h>

#include <memory>

#include "host/user_error.h"

namespace semhost {

SoundFile readSoundFile(const std::string& path) {
  SF_INFO info{};
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file(sf_open(path.c_str(), SFM_READ, &info),
                                                   &sf_close);
  if (file == nullptr) {
    throw UserError("cannot read sound file " + path + ": " + sf_strerror(nullptr));
  }
  SoundFile sound;
  sound.sampleRate = info.samplerate;
  sound.channels = info.channels;
  std::vector<float> frames(static_cast<std::size_t>(info.frames) * info.channels);
  const sf_count_t read = sf_readf_float(file.get(), frames.data(), info.frames);
  sound.samples.resize(static_cast<std::size_t>(read));
  for (sf_count_t i = 0; i < read; ++i) {
    sound.samples[static_cast<std::size_t>(i)] =
        frames[static_cast<std::size_t>(i) * info.channels];
  }
  return sound;
}

}  // namespace semhost
