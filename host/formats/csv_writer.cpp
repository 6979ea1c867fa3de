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

void appendSample(std::string& out, float value) {
  if (std::isnan(value)) {
    out += "nan";
    return;
  }
  char text[32];
  const auto result = std::to_chars(text, text + sizeof text, value);
  out.append(text, result.ptr);
}

}  // namespace

std::string csvText(const std::vector<Trace>& traces) {
  std::string out = "sample";
  for (const auto& trace : traces) out += "," + csvField(trace.name);
  out += '\n';
  const std::size_t length = traces.empty() ? 0 : traces.front().samples.size();
  for (std::size_t i = 0; i < length; ++i) {
    out += std::to_string(i);
    for (const auto& trace : traces) {
      out += ',';
      appendSample(out, trace.samples[i]);
    }
    out += '\n';
  }
  return out;
}

}  // namespace semhost
