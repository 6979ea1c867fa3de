/*
 * Allocates the entries before the table that owns them, and checks an index before handing out an
 * entry.
 */
#include "module_base/pin_table.h"

#include <cstddef>
#include <new>

namespace vornel {

PinTable* PinTable::create(std::int32_t count) noexcept {
  if (count < 1 || static_cast<std::size_t>(count) > PTRDIFF_MAX / sizeof(Pin)) return nullptr;
  Pin* entries = new (std::nothrow) Pin[static_cast<std::size_t>(count)];
  if (entries == nullptr) return nullptr;
  PinTable* table = new (std::nothrow) PinTable(entries, count);
  // No table exists to own the entries yet, so they are freed here.
  if (table == nullptr) delete[] entries;
  return table;
}

PinTable::~PinTable() { delete[] entries_; }

Pin* PinTable::find(std::int32_t i) noexcept {
  if (i < 0 || i >= count_ || entries_[i].isEmpty()) return nullptr;
  return &entries_[i];
}

}  // namespace vornel
