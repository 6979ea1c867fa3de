/*
 * Answers the host's question of what each pin is: for an index from 0 to 6 it fills one record
 * with the address of the member behind the pin, its direction, data type, name and default. Those
 * indexes must agree with the constants in queue_pin, since events and requests use them too.
 */
#include "queue_module/queue_module.h"

namespace vornel {

namespace {

// Choices count from 0, so the default "0" of both enumeration pins means No.
constexpr const char* kNoYes = "No,Yes";

}  // namespace

// Fields a pin has no value for are copied from the caller's own record, so they keep what they
// held.
bool QueueModule::getPinProperties(std::int32_t index, PinDescription* d) noexcept {
  if (d == nullptr) return false;
  const auto in = static_cast<std::int32_t>(PinDirection::Input);
  const auto out = static_cast<std::int32_t>(PinDirection::Output);
  const auto parameter = static_cast<std::int32_t>(PinDirection::Parameter);
  const auto audio = static_cast<std::int32_t>(PinDataType::AudioStream);
  const auto enumeration = static_cast<std::int32_t>(PinDataType::Enumeration);
  switch (index) {
    case 0:
      *d = {&inputBuffer,          in,         audio, "Input", "0", d->extraText,
            kPinFlagAudioInputPin, d->reserved};
      return true;
    case 1:
      *d = {&nextBuffer, in, audio, "Next", "0", d->extraText, kPinFlagAudioInputPin, d->reserved};
      return true;
    case 2:
      *d = {&fileNameText,
            in,
            static_cast<std::int32_t>(PinDataType::Text),
            "File Name",
            "Vornel2Data.txt",
            "txt",
            kPinFlagFileNamePin,
            d->reserved};
      return true;
    case 3:
      *d = {&clearRequest, in, enumeration, "Clear", "0", kNoYes, d->flags, d->reserved};
      return true;
    case 4:
      *d = {&outputBuffer, out, audio, "Output", nullptr, d->extraText, d->flags, d->reserved};
      return true;
    // Backed by the float queueLength, not by the integer length that resize() allocates from.
    case 5:
      *d = {&queueLength,   parameter,  static_cast<std::int32_t>(PinDataType::Float),
            "Queue Length", "2",        d->extraText,
            d->flags,       d->reserved};
      return true;
    case 6:
      *d = {&useFile, parameter, enumeration, "Use File?", "0", kNoYes, d->flags, d->reserved};
      return true;
    // A refused index leaves the record untouched.
    default: return false;
  }
}

}  // namespace vornel
