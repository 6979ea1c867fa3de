#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "abi/pin_description.h"

namespace semhost {

// Where one entry of the module's pin table comes from.
struct TableEntry {
  std::int32_t description;  // the index of its description
  std::int32_t repeat;       // 0: the description's own entry; k > 0: its k-th repeat
};

// semhost's one numbering of a module's pins: the entries of the pin table the module builds
// when it opens, from the pin count the host reports (request 14) and its descriptions, by the
// same rule. Descriptions with bit 10 set and bit 15 clear are left out; the others fill entries
// in order until the count is reached; when the last description is in the table and has bit 3,
// it repeats for the entries left. A pin index everywhere in semhost (events, request 7, request
// 0, the names users give) is a table index. Entries that nothing fills are left empty: semhost
// gives them nothing.
class PinTableView {
 public:
  PinTableView() = default;
  // `pinCount` unset: the number of entries the descriptions fill.
  PinTableView(std::vector<vornel::PinDescription> descriptions,
               std::optional<std::int32_t> pinCount);

  // The pin count semhost reports to the module.
  std::int32_t pinCount() const { return pinCount_; }
  const std::vector<vornel::PinDescription>& descriptions() const { return descriptions_; }
  // One description per filled entry, in table order. A repeat is its description without a
  // variable (its value lives in the module's own storage), named "<pin> #k".
  const std::vector<vornel::PinDescription>& pins() const { return pins_; }
  const std::vector<TableEntry>& entries() const { return entries_; }
  // The table index of description `description`'s own entry, or -1 when it has none (left out
  // by bit 10, or past the pin count).
  std::int32_t entryOf(std::int32_t description) const;
  // Whether description `description` is left out of the table by its flags.
  bool leftOut(std::int32_t description) const;

 private:
  std::vector<vornel::PinDescription> descriptions_;
  std::vector<vornel::PinDescription> pins_;
  std::vector<TableEntry> entries_;
  std::int32_t pinCount_ = 0;
  // The names of repeats, which pins_ points into; shared so that copies stay valid.
  std::shared_ptr<std::deque<std::string>> names_ = std::make_shared<std::deque<std::string>>();
};

}  // namespace semhost
