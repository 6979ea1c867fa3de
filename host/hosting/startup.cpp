#include "host/hosting/startup.h"

#include <algorithm>

#include "host/common/user_error.h"
#include "host/hosting/module_info.h"
#include "host/hosting/pin_access.h"

namespace semhost {

using vornel::PinDataType;
using vornel::PinDirection;

namespace {

bool isAnnounced(const vornel::PinDescription& d) {
  return d.direction == static_cast<std::int32_t>(PinDirection::Input) ||
         d.direction == static_cast<std::int32_t>(PinDirection::Parameter);
}

std::optional<PinValue> declaredDefault(const vornel::PinDescription& d, std::int32_t pin) {
  try {
    return parsePinValue(d, pin, textOrEmpty(d.defaultText));
  } catch (const UserError&) {
    return std::nullopt;
  }
}

bool choiceDiffersFromDefault(const vornel::PinDescription& d, const PinValue& value) {
  const auto fallback = declaredDefault(d, value.pin);
  return !fallback || fallback->choice != value.choice;
}

std::string choiceName(const vornel::PinDescription& d, std::int16_t choice) {
  const auto choices = choicesOf(d);
  if (choice >= 0 && static_cast<std::size_t>(choice) < choices.size()) return choices[choice];
  return std::to_string(choice);
}

bool resolvesPath(const RequestRecord& r) {
  return r.request == static_cast<std::int32_t>(vornel::HostRequest::ResolvePath);
}

}  // namespace

std::vector<Announcement> announcePins(ModuleHost& host,
                                       const std::map<std::int32_t, PinValue>& chosen,
                                       const std::set<std::int32_t>& constantInputs) {
  std::vector<Announcement> announcements;
  for (std::size_t i = 0; i < host.pins().size(); ++i) {
    const auto pin = static_cast<std::int32_t>(i);
    const auto& d = host.pins()[i];
    if (!isAnnounced(d)) continue;
    const std::size_t before = host.requests().size();
    if (isAudio(d)) {
      host.sendPinState(pin, constantInputs.count(pin) != 0 ? vornel::PinState::OneOff
                                                            : vornel::PinState::Streaming);
    } else if (const auto found = chosen.find(pin); found != chosen.end()) {
      sendPinValue(host, found->second);
    } else if (const auto fallback = declaredDefault(d, pin)) {
      sendPinValue(host, *fallback);
    } else {
      host.sendPinState(pin, vornel::PinState::OneOff);
    }
    announcements.push_back({pin, before, host.requests().size()});
  }
  return announcements;
}

// The rule: when the module first resolves its data file's path during the announcement of some
// pin R, every enumeration pin announced before R with a choice other than its default (given
// by --set) acted before the module knew where its file is. A choice is the kind of setting that
// acts when it is announced (an action such as clearing the file); whatever it did to the data
// file, it did without a path, so it did nothing to the file, in the host as here. Numbers and
// texts are values the module reads when it needs them (a file name at the resolution itself, a
// length at the next resize), so an early announcement loses nothing and gives no note. Nothing
// is said when no path is resolved at start-up. The remedy is the same change after start-up.
std::vector<std::string> startupNotes(const ModuleHost& host,
                                      const std::vector<Announcement>& announcements,
                                      const std::map<std::int32_t, PinValue>& chosen) {
  const auto& requests = host.requests();
  const auto resolving =
      std::find_if(announcements.begin(), announcements.end(), [&](const Announcement& a) {
        return std::any_of(requests.begin() + a.firstRequest, requests.begin() + a.endRequest,
                           resolvesPath);
      });
  std::vector<std::string> notes;
  if (resolving == announcements.end()) return notes;
  const std::string resolver = textOrEmpty(host.pins()[resolving->pin].name);
  for (auto a = announcements.begin(); a != resolving; ++a) {
    const auto& d = host.pins()[a->pin];
    const auto value = chosen.find(a->pin);
    if (d.dataType != static_cast<std::int32_t>(PinDataType::Enumeration) ||
        value == chosen.end() || !choiceDiffersFromDefault(d, value->second)) {
      continue;
    }
    const std::string name = textOrEmpty(d.name), choice = choiceName(d, value->second.choice);
    notes.push_back("\"" + name + "\" at \"" + choice +
                    "\" was announced before the module resolved its data file's path (during \"" +
                    resolver +
                    "\"), so it acted on no file, as at the host's start; give --at 0 \"" + name +
                    "=" + choice + "\" to apply it once the module has started");
  }
  return notes;
}

}  // namespace semhost
