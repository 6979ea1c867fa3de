#include "host/validate/check_instance.h"

#include "host/pin_values.h"
#include "host/user_error.h"

namespace semhost {

void reportDefaults(ModuleHost& host) {
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto& d = host.pins()[i];
    if (d.dataType == static_cast<std::int32_t>(vornel::PinDataType::AudioStream)) continue;
    const std::string text = d.defaultText != nullptr ? d.defaultText : "";
    try {
      sendPinValue(host, parsePinValue(d, static_cast<std::int32_t>(i), text));
    } catch (const UserError&) {
      // A default that is no value of the pin's type, or a type semhost cannot set: the pin
      // keeps the value the module gave it.
    }
  }
}

std::unique_ptr<ModuleHost> startInstance(CheckContext& context, const InstanceSetup& setup) {
  HostOptions options;
  options.bufferCapacity = setup.bufferCapacity;
  options.dataDirectory = context.scratchDirectory;
  auto host = std::make_unique<ModuleHost>(context.library, options);
  if (!host->make()) return nullptr;
  host->start(setup.sampleRate, setup.blockSize);
  reportDefaults(*host);
  return host;
}

}  // namespace semhost
