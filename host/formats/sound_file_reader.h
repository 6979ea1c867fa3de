#pragma once

#include <sndfile.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace semhost {

// The first channel of a sound file that libsndfile reads (any of its formats and sample
// types), as floats: integer formats scaled to [-1, 1), float formats as stored. Read block by
// block, so that memory does not grow with the file; a file that holds fewer frames than its
// header claims reads as 0.0 past its end.
class SoundFileReader {
 public:
  // Takes over `file`, opened for reading with `info` filled by libsndfile.
  SoundFileReader(SNDFILE* file, const SF_INFO& info);

  double sampleRate() const { return sampleRate_; }
  int channels() const { return channels_; }
  // The frame count the header claims (0 or more).
  std::int64_t frames() const { return frames_; }
  // Writes the next `count` samples of the first channel to `out`, 0.0 past the end.
  void read(float* out, std::int32_t count);
  // Reads every frame left and answers how many there were: what the file really holds, which a
  // lying header may overstate. Memory stays bounded; the reader is at its end afterwards.
  std::int64_t readToEnd();

 private:
  std::unique_ptr<SNDFILE, int (*)(SNDFILE*)> file_;
  double sampleRate_;
  int channels_;
  std::int64_t frames_;
  bool ended_ = false;
  std::vector<float> frameBuffer_;  // a bounded number of whole frames, all channels
};

// Opens a sound file. Throws UserError naming the file and libsndfile's reason when it cannot be
// read, and before opening it when it is no regular file (a FIFO, a device, a folder).
SoundFileReader openSoundFile(const std::string& path);

}  // namespace semhost
