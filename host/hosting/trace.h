#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "abi/host_event.h"

namespace semhost {

enum class TraceFormat { Text, Json };

// The record of every call between semhost and one module, one line each, for a developer whose
// module and host disagree: the library's exports, commands with their arguments and results,
// events with table index, type and value, requests with their arguments and semhost's answer,
// and process calls with offset and count (the first three, then one per second of audio at
// the rate of the last command 2, with the calls and samples so far). A call into the module
// is written when it returns, with its result, and the requests the module made during it
// follow it, indented by two spaces (JSON: "during": true); a process call that made requests
// is always shown. Lines go to `write`, each ending in a line feed; JSON lines are one object
// each.
class Trace {
 public:
  Trace(TraceFormat format, std::function<void(const std::string& line)> write);

  // A call into the module starts: the requests until the next call below are made during it.
  void begin();

  void exportCall(const std::string& name, std::int32_t index, std::int32_t second,
                  std::intptr_t result);
  void command(std::int32_t command, std::int32_t index, std::int32_t value, const void* pointer,
               float opt, std::intptr_t result);
  void event(const vornel::HostEvent& event);
  // `path`: the path a ResolvePath answer wrote, "" for other requests.
  void request(std::int32_t request, std::int32_t index, std::int32_t value, const void* pointer,
               float opt, std::intptr_t answer, const std::string& path);
  void process(std::int32_t offset, std::int32_t count);

 private:
  struct Field {
    std::string name;
    std::string text;  // as the text line shows it
    bool quoted;       // a JSON string (else a JSON number)
  };
  std::string format(const std::string& kind, const std::vector<Field>& fields, bool during);
  // Writes the line of a call that returned, then the requests made during it.
  void finish(const std::string& kind, const std::vector<Field>& fields, bool shown);

  TraceFormat format_;
  std::function<void(const std::string&)> write_;
  double sampleRate_ = 44100.0;
  std::int64_t calls_ = 0;
  std::int64_t samples_ = 0;
  std::int64_t nextSecond_ = 1;
  bool inCall_ = false;
  std::vector<std::string> during_;  // the request lines of the call in progress
};

}  // namespace semhost
