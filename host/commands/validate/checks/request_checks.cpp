// What a module asks of its host: every request it sends in a session, from makeModule to close,
// with arguments the host can act on.
#include <cstdio>
#include <map>

#include "abi/host_request.h"
#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/session.h"

namespace semhost {

namespace {

using vornel::HostRequest;
using vornel::PinDataType;

// The pointer goes through uintptr_t before it is widened, so that on a 32-bit build -1 prints as
// 0xFFFFFFFF and not sign-extended to sixteen digits. The longest text, "0x" and sixteen digits
// with the terminator, takes 19 of the 24 characters.
std::string pointerText(std::intptr_t pointer) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX",
                static_cast<unsigned long long>(static_cast<std::uintptr_t>(pointer)));
  return text;
}

// Judges each request as it arrives, keeping the first fault and the first oddity.
class RequestWatch : public CallWatch {
 public:
  // Remembers how many requests were recorded before the call, so that after() judges just the
  // ones this call added and none is counted twice.
  void before(const ModuleHost& host) override { first_ = host.requests().size(); }

  void after(const ModuleHost& host, const std::string& call) override {
    const auto& requests = host.requests();
    for (std::size_t i = first_; i < requests.size(); ++i) judge(host, requests[i], call);
  }

  const std::string& fault() const { return fault_; }
  const std::string& oddity() const { return oddity_; }
  // "3 requests: 1 of request 14, 2 of request 7".
  std::string countsText() const {
    // The map sorts by request number, whatever order the requests came in: one of request 14 and
    // two of request 7 give "3 requests (2 of request 7, 1 of request 14)". With none recorded the
    // text is "0 requests", without brackets.
    std::size_t total = 0;
    std::string each;
    for (const auto& [request, count] : counts_) {
      total += count;
      each += (each.empty() ? "" : ", ") + std::to_string(count) + " of request " +
              std::to_string(request);
    }
    return std::to_string(total) + (total == 1 ? " request" : " requests") +
           (each.empty() ? "" : " (" + each + ")");
  }

 private:
  // The table holds as many entries as the host answers request 14 with.
  static bool isTableIndex(const ModuleHost& host, std::int32_t index) {
    return index >= 0 && static_cast<std::size_t>(index) < host.pins().size();
  }

  // The range test must come first: it keeps a bad entry sent by the module from indexing past the
  // end of pins().
  static bool isTextPin(const ModuleHost& host, std::int32_t entry) {
    return isTableIndex(host, entry) &&
           host.pins()[entry].dataType == static_cast<std::int32_t>(PinDataType::Text);
  }

  // Requests must be judged in the order they were sent, since request 3 changes how a later
  // request 0 is judged. Each one is counted before its arguments are looked at, so the totals
  // include faulty and unknown requests too.
  void judge(const ModuleHost& host, const RequestRecord& r, const std::string& call) {
    ++counts_[r.request];
    const std::string sent = call + " sent request " + std::to_string(r.request);
    const std::string pins = std::to_string(host.pins().size()) + " pins";
    switch (static_cast<HostRequest>(r.request)) {
      case HostRequest::SetPinStatus:
        if (!isTableIndex(host, r.index)) {
          note(fault_, sent + " for table index " + std::to_string(r.index) +
                           ", which the module's table of " + pins + " does not have");
        } else if (r.value == 0) {
          note(oddity_, sent + " with state 0 (stopped) for table index " +
                            std::to_string(r.index) + "; a module sets 1 or 2");
        } else if (r.value != 1 && r.value != 2) {
          note(fault_, sent + " with state " + std::to_string(r.value) + ", not 1 or 2");
        }
        // Judged apart from index and state, so one request with state 0 and a wrong tag leaves
        // both an oddity and a fault. The expected tag is that of a default HostOptions; an
        // instance given another statusTag would fail here.
        if (!tagGiven_ || r.pointer != HostOptions{}.statusTag) {
          note(fault_, sent + " with tag " + pointerText(r.pointer) +
                           (tagGiven_ ? ", not the tag request 3 gave"
                                      : ", though the module never asked for a tag (request 3)"));
        }
        break;
      // Stays set for the rest of the watch, so a single request 3 covers every later request 0,
      // even one sent within the same call.
      case HostRequest::GetStatusTag: tagGiven_ = true; break;
      case HostRequest::GetPinBuffer:
        if (!isTableIndex(host, r.index)) {
          note(fault_, sent + " for table index " + std::to_string(r.index) + ", outside the " +
                           pins + " of the table");
        }
        break;
      case HostRequest::ResolvePath:
        // One complaint per request: the pin, then the size, then the pointer. A size of exactly
        // kResolvedPathSize passes.
        if (!isTextPin(host, r.index)) {
          note(fault_, sent + " for table index " + std::to_string(r.index) + ", no text pin");
        } else if (r.value < vornel::kResolvedPathSize) {
          note(fault_, sent + " with a buffer of " + std::to_string(r.value) +
                           " bytes, fewer than the " + std::to_string(vornel::kResolvedPathSize) +
                           " a host may write");
        } else if (r.pointer == 0) {
          note(fault_, sent + " with a null buffer");
        }
        break;
      // Known requests with no arguments to judge here; they only add to the counts.
      case HostRequest::Suspend:
      case HostRequest::GetPinCount:
      case HostRequest::ProcessChanged: break;
      default: note(oddity_, sent + ", which no host of this ABI knows"); break;
    }
  }

  // Keeps the earliest message, since later faults are often consequences of the first. The target
  // is passed in, so faults and oddities are kept independently of each other.
  static void note(std::string& first, const std::string& what) {
    if (first.empty()) first = what;
  }

  std::size_t first_ = 0;
  bool tagGiven_ = false;
  std::map<std::int32_t, std::size_t> counts_;
  std::string fault_, oddity_;
};

CheckResult requests(CheckContext& context) {
  // Declared before the host, which is given its address, so that it is destroyed after it.
  RequestWatch watch;
  auto host = startInstance(context, {.callWatch = &watch});
  // The callback reports nothing for any step; the judging is done by the watch as the calls are
  // made.
  playSession(*host, context.seed, [](const std::string&) { return std::string(); });
  // Closing before the verdict is read lets requests sent during close be judged as well.
  host->close();
  // A fault outranks an oddity even when the oddity came first.
  if (!watch.fault().empty()) return fail(watch.fault());
  if (!watch.oddity().empty()) return warn(watch.oddity());
  return pass(watch.countsText() + " from makeModule to close, every one with valid arguments");
}

}  // namespace

std::vector<Check> requestChecks() {
  return {{"requests",
           "every request the module sends from makeModule to close has arguments the host can "
           "act on: request 0 a table index, state 1 or 2 and the tag of request 3, request 7 a "
           "table index, request 16 a text pin and a buffer of 300 bytes; no unknown requests",
           1, &requests}};
}

}  // namespace semhost
