#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/hosting/module_host.h"
#include "host/hosting/pin_values.h"

namespace semhost {

// One pin's announcement at start-up: the requests its event brought are
// host.requests()[firstRequest .. endRequest).
struct Announcement {
  std::int32_t pin;
  std::size_t firstRequest, endRequest;
};

// Announces every input and parameter pin of an opened instance once, in pin order, as the host
// does after open: a settable pin's value (its `chosen` value, else its declared default) is
// stored in its variable just before its own one-off event; an audio input is announced as
// streaming, or as a one-off change when it is in `constantInputs`. A default that is no value
// of the pin's type leaves the variable as the module set it; pins left out of the pin table
// get no event. The order is the pins' whatever order values were chosen in.
std::vector<Announcement> announcePins(ModuleHost& host,
                                       const std::map<std::int32_t, PinValue>& chosen,
                                       const std::set<std::int32_t>& constantInputs);

// The settings that the start-up order leaves without effect on the module's data file, as
// notes for the user (see the definition for the rule).
std::vector<std::string> startupNotes(const ModuleHost& host,
                                      const std::vector<Announcement>& announcements,
                                      const std::map<std::int32_t, PinValue>& chosen);

}  // namespace semhost
