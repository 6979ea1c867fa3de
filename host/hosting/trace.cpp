/*
 * Turns calls between the host and a module into lines of text or JSON and puts them in reading
 * order. A call starts with begin(), which empties during_; until it returns, request() stores its
 * formatted lines there. exportCall(), command(), event() and process() each end in finish(),
 * which writes the call's own line first and the stored requests after it. A request outside a
 * call is written at once. The sample rate and the running totals live across calls and serve
 * process() alone, to thin out its lines.
 */
#include "host/hosting/trace.h"

#include <cmath>
#include <cstdio>
#include <vector>

#include <nlohmann/json.hpp>

namespace semhost {

namespace {

constexpr std::int64_t kFirstCallsShown = 3;

std::string number(std::int64_t value) { return std::to_string(value); }

// Nine significant digits tell any two finite floats apart, so a value can be read back exactly:
// 0.1f shows as 0.100000001.
std::string floatText(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.9g", static_cast<double>(value));
  return text;
}

// Null is written as a plain "0", with no prefix, on every platform.
std::string address(const void* pointer) {
  if (pointer == nullptr) return "0";
  char text[32];
  std::snprintf(text, sizeof text, "0x%llx",
                static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(pointer)));
  return text;
}

std::string addressOf(std::intptr_t value) { return address(reinterpret_cast<const void*>(value)); }

const char* commandName(std::int32_t command) {
  switch (command) {
    case 0: return "Open";
    case 1: return "Close";
    case 2: return "SetSampleRate";
    case 3: return "SetBlockSize";
    case 6: return "GetPinProperties";
    case 8: return "Command8";
    case 12: return "Command12";
    case 13: return "GetProcessDescriptor";
    default: return "";
  }
}

const char* requestName(std::int32_t request) {
  switch (request) {
    case 0: return "SetPinStatus";
    case 3: return "GetStatusTag";
    case 7: return "GetPinBuffer";
    case 10: return "Suspend";
    case 14: return "GetPinCount";
    case 16: return "ResolvePath";
    case 22: return "ProcessChanged";
    default: return "";
  }
}

// Results and answers that are addresses.
bool answersAddress(std::int32_t request) { return request == 7; }
bool resultIsAddress(std::int32_t command) { return command == 13; }

}  // namespace

Trace::Trace(TraceFormat format, std::function<void(const std::string& line)> write)
    : format_(format), write_(std::move(write)) {}

// The fields come out in the order given, in both formats, so the callers' lists fix the layout of
// a line.
std::string Trace::format(const std::string& kind, const std::vector<Field>& fields, bool during) {
  if (format_ == TraceFormat::Json) {
    nlohmann::ordered_json object = {{"call", kind}};
    for (const Field& f : fields) {
      // An unquoted text is parsed back so that it is stored as a JSON number, which is why
      // addresses like 0x1f must be marked as quoted.
      object[f.name] =
          f.quoted ? nlohmann::ordered_json(f.text) : nlohmann::ordered_json::parse(f.text);
    }
    if (during) object["during"] = true;
    // Indent -1 keeps the object on one line. The replace handler puts a substitute character for
    // bytes that are not valid UTF-8, as a path may hold, where the default would throw.
    return object.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
  }
  std::string text = (during ? "  " : "") + kind;
  for (const Field& f : fields) {
    if (f.name == "name" || f.name == kind) {  // "command 6 GetPinProperties index=..."
      // A code without a known name has an empty text and is skipped, so request 5 reads "request
      // 5 index=..." without a double space.
      if (!f.text.empty()) text += " " + f.text;
      continue;
    }
    text += " " + f.name + "=" + (f.name == "path" ? "\"" + f.text + "\"" : f.text);
  }
  return text + "\n";
}

void Trace::begin() {
  inCall_ = true;
  during_.clear();
}

void Trace::finish(const std::string& kind, const std::vector<Field>& fields, bool shown) {
  inCall_ = false;
  // Requests need the line of their call above them, so having any overrides `shown`. They were
  // formatted when made and already end in a line feed.
  if (shown || !during_.empty()) write_(format(kind, fields, false));
  for (const std::string& request : during_) write_(request);
  during_.clear();
}

void Trace::exportCall(const std::string& name, std::int32_t index, std::int32_t second,
                       std::intptr_t result) {
  // Only makeModule's result is a pointer; the same test picks both the hexadecimal text and its
  // quoting, and the two must agree.
  finish(
      "export",
      {{"name", name, true},
       {"index", number(index), false},
       {"second", number(second), false},
       {"result", name == "makeModule" ? addressOf(result) : number(result), name == "makeModule"}},
      true);
}

void Trace::command(std::int32_t command, std::int32_t index, std::int32_t value,
                    const void* pointer, float opt, std::intptr_t result) {
  // Taken over whatever the module answered; the next process() call already reckons with it.
  if (command == 2) sampleRate_ = opt;
  finish("command",
         {{"command", number(command), false},
          {"name", commandName(command), true},
          {"index", number(index), false},
          {"value", number(value), false},
          {"pointer", address(pointer), true},
          {"opt", floatText(opt), false},
          {"result", resultIsAddress(command) ? addressOf(result) : number(result),
           resultIsAddress(command)}},
         true);
}

void Trace::event(const vornel::HostEvent& event) {
  finish("event",
         {{"type", number(event.type), false},
          {"index", number(event.index), false},
          {"value", number(event.value), false},
          {"stamp", number(event.stamp), false},
          {"secondValue", number(event.secondValue), false}},
         true);
}

void Trace::request(std::int32_t request, std::int32_t index, std::int32_t value,
                    const void* pointer, float opt, std::intptr_t answer, const std::string& path) {
  std::vector<Field> fields = {
      {"request", number(request), false},
      {"name", requestName(request), true},
      {"index", number(index), false},
      {"value", number(value), false},
      {"pointer",
       request == 0 ? addressOf(reinterpret_cast<std::intptr_t>(pointer)) : address(pointer), true},
      {"opt", floatText(opt), false},
      {"answer", answersAddress(request) ? addressOf(answer) : number(answer),
       answersAddress(request)}};
  if (request == 16) fields.push_back({"path", path, true});
  const std::string text = format("request", fields, inCall_);
  if (inCall_) {
    during_.push_back(text);
  } else {
    write_(text);
  }
}

// With blocks of 1024 at 44100 Hz, calls 1 to 3 are shown, then call 44 (45056 samples, just past
// one second) and call 87 (89088, just past two). The total is divided by the current rate, even
// if earlier samples ran at another.
void Trace::process(std::int32_t offset, std::int32_t count) {
  ++calls_;
  samples_ += count;
  const double rate = sampleRate_ > 0.0 ? sampleRate_ : 44100.0;  // NaN too
  const double seconds = static_cast<double>(samples_) / rate;
  const bool shown = calls_ <= kFirstCallsShown || seconds >= static_cast<double>(nextSecond_);
  // Counting on from the time reached, not from the last mark, gives one line when a block spans
  // several seconds: 100000 samples at 44100 Hz end at 2.27 s, so the next mark is 3. A call shown
  // only for its requests leaves the mark alone.
  if (shown) nextSecond_ = static_cast<std::int64_t>(std::floor(seconds)) + 1;
  finish("process",
         {{"offset", number(offset), false},
          {"count", number(count), false},
          {"calls", number(calls_), false},
          {"samples", number(samples_), false}},
         shown);
}

}  // namespace semhost
