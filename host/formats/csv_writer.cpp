/*
 * Turns blocks of float samples into CSV text: csvHeader makes the first line, then appendCsvRows
 * adds each block to the caller's string, numbered from the index it is given, so blocks passed in
 * order form one table.
 */
#include "host/formats/csv_writer.h"

#include <charconv>
#include <cmath>

namespace semhost {

namespace {

std::string csvField(const std::string& text) {
  if (text.find_first_of(",\"\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

template <typename Number>
void appendNumber(std::string& out, Number value) {
  // 32 characters hold any 64-bit integer and any float's shortest form, so to_chars cannot run
  // out of room.
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

void appendSample(std::string& out, float value) {
  // to_chars may keep a NaN's sign, so NaN is spelled out here.
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  appendNumber(out, value);
}

}  // namespace

std::string csvHeader(const std::vector<std::string>& names) {
  std::string out = "sample";
  for (const auto& name : names) out += "," + csvField(name);
  return out + '\n';
}

void appendCsvRows(std::string& out, std::int64_t first, const std::vector<const float*>& columns,
                   std::int32_t count) {
  for (std::int32_t i = 0; i < count; ++i) {
    appendNumber(out, first + i);
    for (const float* column : columns) {
      out += ',';
      appendSample(out, column[i]);
    }
    out += '\n';
  }
}

}  // namespace semhost
