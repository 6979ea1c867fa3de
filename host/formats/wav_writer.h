#pragma once

// semhost, host/formats/: the files semhost writes and reads: float WAV and RF64 (wav_writer),
// CSV (csv_writer), SVG traces (svg_plot, trace) and sound files through libsndfile
// (sound_file_reader).

#include <cstdint>
#include <string>
#include <vector>

namespace semhost {

// A WAVE file of 32-bit IEEE floats (format tag 3, with the fact chunk that non-PCM formats
// carry): one channel per output, interleaved, sample bits copied unchanged, little-endian. A
// file whose size passes the 32-bit fields of RIFF (4 GiB) is written as RF64 instead: the same
// chunks behind a "ds64" chunk that holds the 64-bit sizes, the 32-bit fields at 0xFFFFFFFF.

// Bytes of the header for `frames` frames of `channels` channels at `sampleRate` whole hertz,
// after which come the frames. Throws UserError when no file can hold them (more than 65535
// channels, sizes beyond 64 bits, a rate beyond 32 bits).
std::string floatWavHeader(std::uint32_t channels, std::uint64_t frames, std::uint64_t sampleRate);

// Whether floatWavHeader makes an RF64 header for that many frames and channels.
bool needsRf64(std::uint32_t channels, std::uint64_t frames);

// Appends `count` frames, sample i of every channel in turn, as their bits.
void appendFloatFrames(std::string& out, const std::vector<const float*>& channels,
                       std::int32_t count);

}  // namespace semhost
