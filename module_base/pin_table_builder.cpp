/*
 * Fills the pin table from the host's pin descriptions. The host's count fixes the table size,
 * then descriptions are read in order and those that enter the table take the next entry. If they
 * run out early, the last one may repeat over the rest.
 */
#include <cstring>

#include "module_base/module_base.h"

namespace vornel {

namespace {

bool repeatsForRemainingPins(const PinDescription& d) {
  return entersPinTable(d) && (d.flags & kPinFlagRepeatsLast) != 0;
}

void clearDescription(PinDescription& d) { std::memset(&d, 0, sizeof d); }

}  // namespace

void ModuleBase::buildPinTable() noexcept {
  const std::intptr_t reported = callHost(HostRequest::GetPinCount);
  // A count outside the 32-bit range becomes 0, for which create() answers null and pinTable stays
  // null.
  const std::int32_t count =
      reported > 0 && reported <= INT32_MAX ? static_cast<std::int32_t>(reported) : 0;
  delete pinTable;
  pinTable = PinTable::create(count);
  if (pinTable == nullptr) return;

  PinDescription description;
  clearDescription(description);
  std::int32_t j = 0;
  std::int32_t i = 0;
  if (getPinProperties(0, &description)) {
    while (i < count) {
      if (entersPinTable(description)) {
        initPin((*pinTable)[i], description.variable, i, description.dataType);
        // Only i counts entries; a skipped description advances j alone, so the two can drift
        // apart.
        ++i;
      }
      clearDescription(description);
      ++j;
      if (!getPinProperties(j, &description)) break;
    }
  }

  // The description just before the one the loop stopped at decides whether the remaining
  // entries repeat it; a refused query leaves the zero-filled record, which never repeats.
  clearDescription(description);
  // With a count of 5 and three descriptions that all enter, the loop stops at i = 3, j = 3;
  // description 2 is reread and may fill entries 3 and 4.
  getPinProperties(j - 1, &description);
  if (repeatsForRemainingPins(description) && i < count) repeatLastDescription(description, i);
}

void ModuleBase::repeatLastDescription(const PinDescription& last, std::int32_t from) noexcept {
  for (std::int32_t i = from; i < pinTable->size(); ++i) {
    // A null variable gives each repeated pin its own storage instead of sharing the last
    // description's variable.
    initPin((*pinTable)[i], nullptr, i, last.dataType);
  }
}

void ModuleBase::initPin(Pin& pin, void* variable, std::int32_t index,
                         std::int32_t dataType) noexcept {
  pin.owner = this;
  pin.index = index;
  pin.dataType = dataType;
  pin.variable = variable;
  pin.state = static_cast<std::int32_t>(PinState::Stopped);
  pin.storage.buffer = nullptr;
  if (variable != nullptr) return;
  switch (static_cast<PinDataType>(dataType)) {
    case PinDataType::Enumeration: pin.storage.choice = 0; break;
    case PinDataType::Byte: pin.storage.byte = 0; break;
    case PinDataType::AudioStream:
      pin.storage.buffer = reinterpret_cast<void*>(callHost(HostRequest::GetPinBuffer, index));
      break;
    case PinDataType::Float:
    case PinDataType::Word: pin.storage.word = 0; break;
    default: return;  // no local storage: the variable stays null
  }
  // This points into the entry itself, so a copied Pin would still refer to the original's
  // storage.
  pin.variable = &pin.storage;
}

}  // namespace vornel
