// The host boundary: each input is decoded into a sequence of host actions against one queue
// module at a time (commands, events, pin value changes, sample blocks, and the host's answers to
// the module's requests), with indices, counts and values both in range and out. The fuzz host
// checks every request and the record after every call; the sanitizers check every access.
#include <fuzzer/FuzzedDataProvider.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "fuzz/data_directory.h"
#include "fuzz/fuzz_check.h"
#include "fuzz/fuzz_host.h"
#include "library/exports.h"
#include "queue_module/queue_pins.h"

namespace {

using fuzz::FuzzHost;
namespace queue_pin = vornel::queue_pin;

constexpr int kMaxActions = 256;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

// An index or number from anywhere: the interesting edges, or any 32-bit value.
std::int32_t anyIndex(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.ConsumeIntegral<std::int32_t>();
  return in.PickValueInArray<std::int32_t>(
      {0, 1, 2, 3, 4, 5, 6, 7, 8, -1, -2, INT32_MIN, INT32_MAX, INT32_MAX - 1});
}

std::int32_t anyState(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 7) == 0) return in.ConsumeIntegral<std::int32_t>();
  return in.ConsumeIntegralInRange(0, 2);
}

// Pin counts the host may answer: small ones, and huge or odd ones whose tables the allocator
// refuses (or the module rejects). None makes the module build and fill a table that exists
// but is too large to fuzz with.
std::intptr_t anyPinCount(FuzzedDataProvider& in) {
  if (in.ConsumeBool()) return in.ConsumeIntegralInRange<std::intptr_t>(-3, 20);
  return in.PickValueInArray<std::intptr_t>(
      {0, 7, INT32_MAX, INT32_MIN, std::intptr_t{1} << 30, (std::intptr_t{1} << 32) + 7,
       -(std::intptr_t{1} << 40), std::numeric_limits<std::intptr_t>::max()});
}

// "Queue Length" values: whole and fractional lengths up to a few thousand, the edges of the
// conversion to a whole length, and lengths whose slots the allocator refuses.
float anyLength(FuzzedDataProvider& in) {
  switch (in.ConsumeIntegralInRange(0, 2)) {
    case 0: return static_cast<float>(in.ConsumeIntegralInRange(-4, 4100));
    case 1: return in.ConsumeFloatingPointInRange<float>(-10.0f, 3000.0f);
    default:
      return in.PickValueInArray<float>({0.0f, -0.0f, 0.5f, 0.999f, 1.0f, 3.9f, 10.0f, kNaN, -kNaN,
                                         kInf, -kInf, 1073741824.0f, 2147483520.0f, 2147483648.0f,
                                         -2147483648.0f, 1e30f, 1e-45f});
  }
}

// Samples for "Next" and "Input": a short pattern from the stream, repeated over the block.
float anySample(FuzzedDataProvider& in) {
  if (in.ConsumeIntegralInRange(0, 3) == 0) {
    return std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>());
  }
  return in.PickValueInArray<float>(
      {0.0f, 1.0f, 0.5f, -0.0f, -1.0f, kNaN, kInf, 1e-45f, std::bit_cast<float>(0x7F800001u)});
}

void fillBlock(FuzzedDataProvider& in, FuzzHost& host) {
  float pattern[8];
  const int n = in.ConsumeIntegralInRange(1, 8);
  for (int k = 0; k < n; ++k) pattern[k] = anySample(in);
  const std::uint32_t inputBase = in.ConsumeIntegral<std::uint32_t>();
  float* next = host.buffer(queue_pin::kNext);
  float* input = host.buffer(queue_pin::kInput);
  for (std::int32_t i = 0; i < FuzzHost::kBufferSamples; ++i) {
    next[i] = pattern[i % n];
    input[i] = std::bit_cast<float>(inputBase + static_cast<std::uint32_t>(i));
  }
}

void runBlock(FuzzedDataProvider& in, FuzzHost& host) {
  fillBlock(in, host);
  const std::int32_t count = in.ConsumeIntegralInRange(-2, FuzzHost::kBufferSamples);
  const std::int32_t room = FuzzHost::kBufferSamples - (count > 0 ? count : 0);
  host.process(in.ConsumeIntegralInRange(0, room), count);
}

std::string anyPath(FuzzedDataProvider& in) {
  const std::string& dir = fuzz::dataDirectory().path();
  switch (in.ConsumeIntegralInRange(0, 5)) {
    case 0: return dir + "/a.txt";
    case 1: return dir + "/b.txt";
    case 2: return "";
    case 3: return dir;  // a directory, not a file
    case 4: return dir + "/missing/c.txt";
    default: return dir + "/" + std::string(300, 'x');  // fills the whole buffer
  }
}

void changeAnswers(FuzzedDataProvider& in, FuzzHost& host) {
  host.pinCount = anyPinCount(in);
  host.statusTag = in.ConsumeIntegral<std::intptr_t>();
  host.answersPinBuffers = in.ConsumeBool();
  host.resolvesPaths = in.ConsumeIntegralInRange(0, 7) != 0;
  host.path = anyPath(in);
}

void rawCommand(FuzzedDataProvider& in, FuzzHost& host) {
  const std::int32_t command = in.ConsumeBool()
                                   ? in.PickValueInArray<std::int32_t>({0, 1, 2, 3, 6, 8, 12, 13})
                                   : in.ConsumeIntegral<std::int32_t>();
  const std::int32_t index = anyIndex(in);
  const std::int32_t value = anyIndex(in);
  vornel::PinDescription description{};
  void* pointer = in.ConsumeBool() ? &description : nullptr;
  host.command(command, index, value, pointer,
               std::bit_cast<float>(in.ConsumeIntegral<std::uint32_t>()));
}

void rawEvent(FuzzedDataProvider& in, FuzzHost& host) {
  vornel::HostEvent event{};
  event.stamp = in.ConsumeIntegral<std::int32_t>();
  event.type = in.ConsumeBool() ? in.PickValueInArray<std::int32_t>({0, 2, 21, 1, 7})
                                : in.ConsumeIntegral<std::int32_t>();
  event.value = anyState(in);
  event.secondValue = in.ConsumeIntegral<std::int16_t>();
  if (event.type == static_cast<std::int32_t>(vornel::HostEventType::RoutineCall)) {
    // The host names one of its own routines or none; FuzzHost supplies the routine.
    event.routine = in.ConsumeBool() ? nullptr : reinterpret_cast<vornel::EventRoutine>(1);
  } else {
    event.index = anyIndex(in);
  }
  host.sendEvent(event);
}

void checkProperties(FuzzedDataProvider& in) {
  const std::int32_t index = in.ConsumeBool() ? 0 : anyIndex(in);
  vornel::ModuleProperties properties;
  std::memset(&properties, 0xA5, sizeof properties);
  const std::int32_t result = getModuleProperties(index, &properties);
  fuzz::check(result == (index == 0 ? 1 : 0) && properties.version == 2230,
              "getModuleProperties answers 1 for index 0 only and always sets the version");
}

void act(FuzzedDataProvider& in, FuzzHost& host) {
  switch (in.ConsumeIntegralInRange(0, 13)) {
    case 0: rawCommand(in, host); break;
    case 1: host.describePins(); break;
    case 2: host.connect(in.ConsumeIntegralInRange(0, 7) != 0); break;
    case 3: host.command(0, 0, 0, nullptr, 0.0f); break;
    case 4: host.setQueueLength(anyLength(in), anyState(in)); break;
    case 5:
      host.setChoice(in.ConsumeBool() ? queue_pin::kClear : queue_pin::kUseFile,
                     in.ConsumeBool() ? in.ConsumeIntegralInRange<std::int16_t>(0, 1)
                                      : in.ConsumeIntegral<std::int16_t>(),
                     anyState(in));
      break;
    case 6: host.setFileName(in.ConsumeRandomLengthString(40), anyState(in)); break;
    case 7: rawEvent(in, host); break;
    case 8:
    case 9: runBlock(in, host); break;
    case 10: changeAnswers(in, host); break;
    case 11:
      fuzz::writeDataFile(in.ConsumeBool() ? "a.txt" : "b.txt", in.ConsumeRandomLengthString(300));
      break;
    case 12: checkProperties(in); break;
    default: host.close(); break;
  }
}

// The usual start of an instance: make, describe, connect, sample rate, block size, open.
void start(FuzzedDataProvider& in, FuzzHost& host) {
  const bool usual = in.ConsumeIntegralInRange(0, 7) != 0;
  const std::int32_t index = usual ? 0 : anyIndex(in);
  const std::int32_t kind = usual ? 1 : anyIndex(in);
  host.make(index, kind, in.ConsumeIntegral<std::int32_t>());
  if (!host.alive() || !in.ConsumeBool()) return;
  host.describePins();
  host.connect(true);
  host.command(2, 0, 0, nullptr, 44100.0f);
  host.command(3, 0, in.ConsumeBool() ? 64 : anyIndex(in), nullptr, 0.0f);
  host.command(0, 0, 0, nullptr, 0.0f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::dataDirectory().empty();
  FuzzedDataProvider in(data, size);
  FuzzHost host;
  for (int actions = 0; actions < kMaxActions && in.remaining_bytes() > 0; ++actions) {
    if (!host.alive()) {
      start(in, host);
    } else {
      act(in, host);
    }
  }
  return 0;
}
