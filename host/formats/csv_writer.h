#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace semhost {

// CSV text of a render: one header row ("sample" and the pin names, quoted where a name holds a
// comma, a quote or a line feed), then one row per sample: its index and each column's value in
// the shortest decimal text that reads back as the same float ("nan", "inf" and "-inf" for
// non-finite values). Rows end in a line feed.

std::string csvHeader(const std::vector<std::string>& names);

// Appends the rows of samples first .. first + count - 1; columns[c][i] is column c's value at
// sample first + i.
void appendCsvRows(std::string& out, std::int64_t first, const std::vector<const float*>& columns,
                   std::int32_t count);

}  // namespace semhost
