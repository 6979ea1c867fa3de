#pragma once

#include <string>
#include <vector>

namespace semhost {

// The first channel of a sound file that libsndfile reads (any of its formats and sample
// types), as floats: integer formats scaled to [-1, 1), float formats as stored.
struct SoundFile {
  std::vector<float> samples;
  double sampleRate = 0.0;
  int channels = 0;
};

// Throws UserError naming the file and libsndfile's reason when it cannot be read.
SoundFile readSoundFile(const std::string& path);

}  // namespace semhost
