/*
 * Runs single blocks through a module and finds out which buffer samples it touched. fillInputs
 * puts known signals in the inputs and a sentinel in the outputs, across the whole capacity and
 * not just the block; after process, the check methods compare the buffers with these bit by bit.
 * A check returns the first problem it meets, or an empty string. Both run methods refill
 * beforehand, so one block's leftovers cannot pass for the next one's.
 */
#include "host/validate/block_probe.h"

#include <cstring>

#include "host/module_info.h"

namespace semhost {

namespace {

// Compared as bits because float equality would miss a change from 0.0 to -0.0 and would find a
// NaN unequal to itself.
std::uint32_t bitsAt(const float* buffer, std::int32_t i) {
  std::uint32_t bits;
  std::memcpy(&bits, buffer + i, sizeof bits);
  return bits;
}

std::string pinName(const ModuleHost& host, std::int32_t pin) {
  return "\"" + textOrEmpty(host.pins()[static_cast<std::size_t>(pin)].name) + "\"";
}

}  // namespace

BlockProbe::BlockProbe(ModuleHost& host, std::uint64_t seed)
    : host_(host), capacity_(host.options().bufferCapacity), random_(seed) {
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto& d = host.pins()[i];
    if (d.dataType != static_cast<std::int32_t>(vornel::PinDataType::AudioStream)) continue;
    // Any direction other than Output lands among the inputs, whose buffers are filled and must
    // come back unchanged.
    const bool output = d.direction == static_cast<std::int32_t>(vornel::PinDirection::Output);
    (output ? outputs_ : inputs_).push_back(static_cast<std::int32_t>(i));
  }
}

// Half the samples are 0.0 and the others a value in (0, 1], so that the signal has rising
// edges from exactly zero; every sixteenth is negative.
void BlockProbe::fillInputs() {
  inputBits_.assign(inputs_.size(), std::vector<std::uint32_t>(capacity_));
  for (std::size_t p = 0; p < inputs_.size(); ++p) {
    for (auto& bits : inputBits_[p]) {
      random_ = random_ * 6364136223846793005ull + 1442695040888963407ull;
      const auto r = static_cast<std::uint32_t>(random_ >> 40);  // 24 bits
      // An odd r gives zero. An even one such as 0x800000 gives 4194304 / 8388608 + 0.0001, about
      // 0.5001; the small addend keeps r = 0 from giving zero as well.
      float value = (r & 1) ? 0.0f : static_cast<float>(r >> 1) / 8388608.0f + 0.0001f;
      if ((r & 0xF0) == 0xF0) value = -value;
      std::memcpy(&bits, &value, sizeof bits);
    }
    // inputBits_ stays behind as the reference that checkInputs compares with after the block.
    std::memcpy(host_.buffer(inputs_[p]), inputBits_[p].data(), capacity_ * sizeof(float));
  }
  for (std::int32_t pin : outputs_) {
    float* buffer = host_.buffer(pin);
    for (std::int32_t i = 0; i < capacity_; ++i) std::memcpy(buffer + i, &kSentinel, 4);
  }
}

std::string BlockProbe::checkOutputs(std::int32_t offset, std::int32_t count) const {
  for (std::int32_t pin : outputs_) {
    const float* buffer = host_.buffer(pin);
    for (std::int32_t i = 0; i < capacity_; ++i) {
      const bool inside = i >= offset && i < offset + count;
      const bool written = bitsAt(buffer, i) != kSentinel;
      if (inside && !written) {
        return "output " + pinName(host_, pin) + " sample " + std::to_string(i - offset) +
               " of the block left unwritten";
      }
      if (!inside && written) {
        // For offset 4 and count 8 the block is 4 to 11: index 2 is 2 before it, index 12 is 1
        // past it.
        const std::int32_t distance = i < offset ? offset - i : i - (offset + count) + 1;
        return "output " + pinName(host_, pin) + " written " + std::to_string(distance) +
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
        return "input " + pinName(host_, inputs_[p]) + " buffer modified at index " +
               std::to_string(i);
      }
    }
  }
  return "";
}

std::string BlockProbe::firstWrite() const {
  for (std::int32_t pin : outputs_) {
    const float* buffer = host_.buffer(pin);
    for (std::int32_t i = 0; i < capacity_; ++i) {
      if (bitsAt(buffer, i) != kSentinel) {
        return "output " + pinName(host_, pin) + " written at index " + std::to_string(i);
      }
    }
  }
  return "";
}

std::string BlockProbe::runExpectingNoWrites(std::int32_t offset, std::int32_t count) {
  fillInputs();
  host_.process(offset, count);
  // Any write counts here, even inside offset and count, which is why firstWrite stands in for
  // checkOutputs.
  std::string problem = firstWrite();
  if (problem.empty()) problem = checkInputs();
  return problem;
}

std::string BlockProbe::run(std::int32_t offset, std::int32_t count) {
  fillInputs();
  host_.process(offset, count);
  // Outputs are checked first, so a changed input is reported only when they are in order.
  std::string problem = checkOutputs(offset, count);
  if (problem.empty()) problem = checkInputs();
  if (problem.empty()) return "";
  return "block of " + std::to_string(count) + " at offset " + std::to_string(offset) + ": " +
         problem;
}

}  // namespace semhost
