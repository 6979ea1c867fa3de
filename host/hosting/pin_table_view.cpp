/*
 * Lays out the pin table in two passes. First the descriptions that enter the table take one entry
 * each, in order, until the pin count is reached; then, if the last description repeats, its
 * repeats take the entries left. pins_ and entries_ grow together, so one index serves both.
 */
#include "host/hosting/pin_table_view.h"

#include <algorithm>

namespace semhost {

PinTableView::PinTableView(std::vector<vornel::PinDescription> descriptions,
                           std::optional<std::int32_t> pinCount)
    : descriptions_(std::move(descriptions)) {
  const auto filled = static_cast<std::int32_t>(
      std::count_if(descriptions_.begin(), descriptions_.end(), vornel::entersPinTable));
  pinCount_ = pinCount.value_or(filled);
  for (std::size_t j = 0; j < descriptions_.size(); ++j) {
    if (static_cast<std::int32_t>(pins_.size()) >= pinCount_) break;
    if (!vornel::entersPinTable(descriptions_[j])) continue;
    pins_.push_back(descriptions_[j]);
    entries_.push_back({static_cast<std::int32_t>(j), 0});
  }
  if (descriptions_.empty()) return;
  const auto last = static_cast<std::int32_t>(descriptions_.size()) - 1;
  const vornel::PinDescription& repeated = descriptions_.back();
  if (!vornel::entersPinTable(repeated) || (repeated.flags & vornel::kPinFlagRepeatsLast) == 0) {
    return;
  }
  const std::string name = repeated.name != nullptr ? repeated.name : "";
  // With three descriptions that all enter the table, the last a repeating "In", and a pin count
  // of 5, this adds "In #1" and "In #2" as entries 3 and 4.
  for (std::int32_t k = 1; static_cast<std::int32_t>(pins_.size()) < pinCount_; ++k) {
    // A deque does not move its elements on push_back, so the c_str() pointers already stored in
    // pins_ stay valid.
    names_->push_back(name + " #" + std::to_string(k));
    vornel::PinDescription entry = repeated;
    // With the variable kept, storing a repeat's value would overwrite that of the original pin.
    entry.variable = nullptr;
    entry.name = names_->back().c_str();
    pins_.push_back(entry);
    entries_.push_back({last, k});
  }
}

std::int32_t PinTableView::entryOf(std::int32_t description) const {
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    if (entries_[i].description == description && entries_[i].repeat == 0) {
      return static_cast<std::int32_t>(i);
    }
  }
  return -1;
}

bool PinTableView::leftOut(std::int32_t description) const {
  return description >= 0 && static_cast<std::size_t>(description) < descriptions_.size() &&
         !vornel::entersPinTable(descriptions_[description]);
}

}  // namespace semhost
