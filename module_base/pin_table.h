#pragma once

#include <cstdint>

#include "module_base/pin.h"

namespace vornel {

// A fixed-length array of Pin entries, one per pin the host reported. Owns its entries.
class PinTable {
 public:
  // Creates a table of `count` empty entries, or answers null when count < 1 or the entries
  // cannot be allocated (a count too large for memory included).
  static PinTable* create(std::int32_t count) noexcept;
  ~PinTable();

  PinTable(const PinTable&) = delete;
  PinTable& operator=(const PinTable&) = delete;

  std::int32_t size() const { return count_; }
  Pin& operator[](std::int32_t i) { return entries_[i]; }
  // The filled entry at table index i, or null when i is outside the table or names an empty
  // entry. Safe for any index the host may send.
  Pin* find(std::int32_t i) noexcept;

 private:
  PinTable(Pin* entries, std::int32_t count) : entries_(entries), count_(count) {}
  Pin* entries_;
  std::int32_t count_;
};

}  // namespace vornel
