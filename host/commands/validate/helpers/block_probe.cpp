/*
 * Runs a block on a host instance and finds stray or missing writes by comparing whole buffers bit
 * for bit. The constructor sorts the audio pins into inputs and outputs once; each run then
 * refills every buffer, processes, and scans the outputs before the inputs. Because of the refill,
 * what one block left behind cannot hide or cause a finding in the next. The first problem found
 * ends the scan and is returned as text, an empty string meaning none.
 */
#include "host/commands/validate/helpers/block_probe.h"

#include <cstring>

#include "host/commands/validate/helpers/check_instance.h"
#include "host/hosting/pin_access.h"

namespace semhost {

namespace {

// Copies the bits out because a float comparison would not do: a NaN differs from itself, and 0
// equals -0.
std::uint32_t bitsAt(const float* buffer, std::int32_t i) {
  std::uint32_t bits;
  std::memcpy(&bits, buffer + i, sizeof bits);
  return bits;
}

}  // namespace

BlockProbe::BlockProbe(ModuleHost& host, std::uint64_t seed)
    : host_(host), capacity_(host.options().bufferCapacity), signal_(seed) {
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto& d = host.pins()[i];
    if (!isAudio(d)) continue;
    const auto pin = static_cast<std::int32_t>(i);
    (isAudioOutput(d) ? outputs_ : inputs_).push_back(pin);
    // Pushed in step with outputs_, so entry o of both belongs to the same output.
    if (isAudioOutput(d)) mustWrite_.push_back(host.tableIndexOf(pin) >= 0);
  }
}

void BlockProbe::fillInputs() {
  inputBits_.assign(inputs_.size(), std::vector<std::uint32_t>(capacity_));
  for (std::size_t p = 0; p < inputs_.size(); ++p) {
    // The signal runs on from block to block, and a copy of the bits is kept for checkInputs to
    // compare with.
    for (auto& bits : inputBits_[p]) bits = signal_.nextBits();
    std::memcpy(host_.buffer(inputs_[p]), inputBits_[p].data(), capacity_ * sizeof(float));
  }
  for (std::int32_t pin : outputs_) {
    float* buffer = host_.buffer(pin);
    // Copied as bytes, since passing a signalling NaN through a float may quieten it and change
    // its bits.
    for (std::int32_t i = 0; i < capacity_; ++i) std::memcpy(buffer + i, &kSentinel, 4);
  }
}

// Scans the whole capacity, not just the block. With offset 64 and count 2, indices 64 and 65 are
// inside, 63 is 1 before and 66 is 66 - 66 + 1 = 1 past. With count 0 nothing is inside, so any
// write is reported.
std::string BlockProbe::checkOutputs(std::int32_t offset, std::int32_t count) const {
  for (std::size_t o = 0; o < outputs_.size(); ++o) {
    const std::int32_t pin = outputs_[o];
    const float* buffer = host_.buffer(pin);
    for (std::int32_t i = 0; i < capacity_; ++i) {
      const bool inside = i >= offset && i < offset + count;
      const bool written = bitsAt(buffer, i) != kSentinel;
      if (inside && !written && mustWrite_[o]) {
        return "output " + quotedPinName(host_, pin) + " sample " + std::to_string(i - offset) +
               " of the block left unwritten";
      }
      if (!inside && written) {
        const std::int32_t distance = i < offset ? offset - i : i - (offset + count) + 1;
        return "output " + quotedPinName(host_, pin) + " written " + std::to_string(distance) +
               " sample(s) " + (i < offset ? "before" : "past") + " the block";
      }
    }
  }
  return "";
}

std::string BlockProbe::checkInputs() const {
  for (std::size_t p = 0; p < inputs_.size(); ++p) {
    const float* buffer = host_.buffer(inputs_[p]);
    for (std::int32_t i = 0; i < capacity_; ++i) {
      if (bitsAt(buffer, i) != inputBits_[p][static_cast<std::size_t>(i)]) {
        return "input " + quotedPinName(host_, inputs_[p]) + " buffer modified at index " +
               std::to_string(i);
      }
    }
  }
  return "";
}

// Unlike checkOutputs, this makes no exception for the block's range, and its index counts from
// the start of the buffer.
std::string BlockProbe::firstWrite() const {
  for (std::int32_t pin : outputs_) {
    const float* buffer = host_.buffer(pin);
    for (std::int32_t i = 0; i < capacity_; ++i) {
      if (bitsAt(buffer, i) != kSentinel) {
        return "output " + quotedPinName(host_, pin) + " written at index " + std::to_string(i);
      }
    }
  }
  return "";
}

std::string BlockProbe::runExpectingNoWrites(std::int32_t offset, std::int32_t count) {
  fillInputs();
  host_.process(offset, count);
  std::string problem = firstWrite();
  if (problem.empty()) problem = checkInputs();
  return problem;
}

// Requires offset + count to fit the capacity. If outputs and inputs are both wrong, only the
// output problem is reported, prefixed with the block's size and offset.
std::string BlockProbe::run(std::int32_t offset, std::int32_t count) {
  fillInputs();
  host_.process(offset, count);
  std::string problem = checkOutputs(offset, count);
  if (problem.empty()) problem = checkInputs();
  if (problem.empty()) return "";
  return "block of " + std::to_string(count) + " at offset " + std::to_string(offset) + ": " +
         problem;
}

}  // namespace semhost
