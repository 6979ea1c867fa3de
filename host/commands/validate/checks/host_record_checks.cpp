// The HostRecord of a fresh instance and the dispatcher's fixed answers: command 13, commands
// with no meaning, and close; every change of the record's process entry announced.
#include <climits>
#include <cstring>

#include "abi/process_descriptor.h"
#include "host/commands/validate/checks/check.h"
#include "host/commands/validate/helpers/block_probe.h"
#include "host/commands/validate/helpers/check_instance.h"
#include "host/commands/validate/helpers/session.h"

namespace semhost {

namespace {

using vornel::HostCommand;

// hostRecord hands this value over when the instance is made and recordProblem expects it back
// unchanged in hostValue, so both must use the same constant.
constexpr std::int32_t kHostValue = 0x13572468;

// The longest text is "0x", sixteen digits and the terminating zero, 19 characters, so the buffer
// of 24 holds every value.
std::string hex(std::int64_t v) {
  char text[24];
  std::snprintf(text, sizeof text, "0x%llX", static_cast<unsigned long long>(v));
  return text;
}

// Returns the first departure from the required record, or "" when there is none; the callers
// treat any non-empty text as failure.
std::string recordProblem(const vornel::HostRecord& r) {
  // The cast to 32 unsigned bits comes before the widening in hex: a magic of -1 would otherwise
  // print with sixteen F digits instead of eight.
  if (r.magic != vornel::kHostRecordMagic) return "magic is " + hex(std::uint32_t(r.magic));
  if (r.version != vornel::kHostRecordVersion) return "version is " + std::to_string(r.version);
  if (r.hostValue != kHostValue) return "the host value was not kept";
  if (r.instance == nullptr) return "the instance field is null";
  if (r.reserved0 != 0) return "reserved field at offset 16 is not 0";
  for (std::int32_t word : r.reserved) {
    if (word != 0) return "reserved words at offset 32 are not 0";
  }
  if (r.dispatch == nullptr || r.process == nullptr || r.event == nullptr) {
    return "an entry point is null";
  }
  return "";
}

// Makes the instance by hand instead of through startInstance, because the record and the process
// entry are judged here in their state before open.
CheckResult hostRecord(CheckContext& context) {
  ModuleHost host(context.library, hostOptions(context));
  makeForCheck(host, context, kHostValue);
  if (const std::string problem = recordProblem(*host.record()); !problem.empty()) {
    return fail(problem);
  }
  // Pins are described and connected first, while open is left out on purpose: the block that
  // follows must find a process entry that writes nothing.
  host.describePins();
  host.connect();
  BlockProbe probe(host, context.seed);
  if (const std::string problem = probe.runExpectingNoWrites(0, 64); !problem.empty()) {
    return fail("before open the process entry is not empty: " + problem);
  }
  return pass("magic, version, host value, instance, entries and reserved fields as required");
}

using DescriptorAnswer = vornel::ProcessDescriptorAnswer;

// Sends command 13 and checks the answer against the live record, so the instance must not be
// closed yet. `answer` is set even when a problem is returned, and may then be null. The record it
// points to can be refilled by another instance's call, so a caller must copy what it needs before
// asking elsewhere.
std::string descriptorProblem(ModuleHost& host, const DescriptorAnswer*& answer) {
  answer =
      reinterpret_cast<const DescriptorAnswer*>(host.command(HostCommand::GetProcessDescriptor));
  if (answer == nullptr) return "command 13 answered null";
  if (answer->first != 1 || answer->second != 16 || answer->last != 0) {
    return "command 13's record is not 1, 16, descriptor, 0";
  }
  if (answer->descriptor == nullptr) return "command 13 named no descriptor";
  // The comparison is with the record's entry at this moment, so a module that swaps its routine
  // must bring the descriptor along.
  if (answer->descriptor->routine != host.record()->process) {
    return "the descriptor's routine differs from the record's process entry";
  }
  return "";
}

// Keeps two instances alive at once and asks first, second, then first again. That order tells a
// record refilled per call from one filled only once.
CheckResult command13(CheckContext& context) {
  auto first = startInstance(context);
  auto second = startInstance(context);
  const DescriptorAnswer* a = nullptr;
  const DescriptorAnswer* b = nullptr;
  if (std::string p = descriptorProblem(*first, a); !p.empty()) return fail(p);
  // Copied before the second instance is asked: a and b should be the same record, so afterwards
  // a->descriptor would already name the second instance's descriptor and the comparison below
  // could not tell them apart.
  vornel::ProcessDescriptor* firstDescriptor = a->descriptor;
  if (std::string p = descriptorProblem(*second, b); !p.empty()) return fail(p);
  if (b != a) return fail("two instances got different records from command 13");
  if (b->descriptor == firstDescriptor) return fail("two instances share one descriptor");
  if (std::string p = descriptorProblem(*first, a); !p.empty()) return fail(p);
  if (a->descriptor != firstDescriptor) return fail("asking again named another descriptor");
  return pass("one shared record, refilled for each caller, naming its current routine");
}

// Finds the first call that changes the record's process entry without request 22 (a host
// learns of a new routine only from it), and counts the changes.
class RoutineWatch : public CallWatch {
 public:
  // Notes the entry and the length of the request list ahead of a call. With no live record the
  // routine stays null, which makes after() skip the comparison.
  void before(const ModuleHost& host) override {
    routine_ = host.alive() ? host.record()->process : nullptr;
    requests_ = host.requests().size();
  }

  void after(const ModuleHost& host, const std::string& call) override {
    // makeModule sets the first routine; after command 1 there is no record to read.
    if (routine_ == nullptr || !host.alive() || host.record()->process == routine_) return;
    // Counts announced and unannounced changes alike; only the loop below decides whether the
    // change is also a problem.
    ++changes_;
    const auto& requests = host.requests();
    // Only requests added during this call count. With 5 requests before and 7 after, entries 5
    // and 6 are searched, so an announcement from an earlier call cannot excuse this change.
    for (std::size_t i = requests_; i < requests.size(); ++i) {
      if (requests[i].request == static_cast<std::int32_t>(vornel::HostRequest::ProcessChanged)) {
        return;
      }
    }
    // The first offending call is kept; later ones still raise the count but do not replace the
    // text.
    if (problem_.empty()) problem_ = call + " changed the process entry without request 22";
  }

  const std::string& problem() const { return problem_; }
  int changes() const { return changes_; }

 private:
  vornel::ProcessRoutine routine_ = nullptr;
  // Index of the first request belonging to the call being watched.
  std::size_t requests_ = 0;
  std::string problem_;
  int changes_ = 0;
};

// Plays a whole session with the watch attached from the start. The watch is declared before the
// host so that it is destroyed after it, as the host's setup holds a pointer to it.
CheckResult processAnnounced(CheckContext& context) {
  RoutineWatch watch;
  auto host = startInstance(context, {.callWatch = &watch});
  const std::string problem =
      playSession(*host, context.seed, [&](const std::string& step) -> std::string {
        // The watch is asked first, so an unannounced change is reported as such and not as a
        // mismatch found through command 13.
        if (!watch.problem().empty()) return watch.problem();
        const DescriptorAnswer* answer = nullptr;
        if (std::string p = descriptorProblem(*host, answer); !p.empty())
          return "after " + step + ", " + p;
        return "";
      });
  if (!problem.empty()) return fail(problem);
  // Picks up anything the watch recorded after the callback last looked at it.
  if (!watch.problem().empty()) return fail(watch.problem());
  host->close();
  return pass(std::to_string(watch.changes()) +
              " change(s) of the process entry, each with request 22; command 13 named the "
              "record's routine after every step");
}

CheckResult unknownCommands(CheckContext& context) {
  auto host = startInstance(context);
  // Commands 1 and 13 are left out because they have meanings: 1 closes the instance and 13
  // answers an address. One instance receives the whole list, and the pass text repeats it by
  // hand, so the two must be changed together.
  for (std::int32_t command : {-1, 4, 5, 7, 9, 10, 11, 14, 15, 100, INT32_MIN, INT32_MAX}) {
    // The arguments are non-zero so that a module echoing one of the integers back would be
    // noticed.
    const std::intptr_t answer =
        host->command(static_cast<HostCommand>(command), 1, 2, nullptr, 3.0f);
    if (answer != 0) {
      return fail("command " + std::to_string(command) + " answered " + std::to_string(answer));
    }
  }
  return pass("commands -1, 4, 5, 7, 9 to 11, 14, 15, 100, INT32_MIN, INT32_MAX answer 0");
}

// Relies on close() handing back the module's own answer to command 1.
CheckResult closeAnswersOne(CheckContext& context) {
  auto host = startInstance(context);
  const std::intptr_t answer = host->close();
  if (answer != 1) return fail("command 1 answered " + std::to_string(answer));
  return pass("command 1 answers 1");
}

}  // namespace

// The check functions are local to this file and reachable only through this table, so a new check
// needs a row here to run.
std::vector<Check> hostRecordChecks() {
  return {
      {"host-record",
       "a new instance's record holds the magic, version, host value, instance and entry points "
       "with its reserved fields 0, and its process entry writes nothing before open",
       1, &hostRecord},
      {"command-13",
       "command 13 answers one shared record (1, 16, descriptor, 0), refilled for each caller and "
       "naming its current routine",
       1, &command13},
      {"process-announced",
       "every change of the record's process entry comes with request 22 in the same call, and "
       "command 13 names the routine the record holds after every step of a session",
       1, &processAnnounced},
      {"unknown-commands", "commands without a meaning answer 0", 1, &unknownCommands},
      {"close", "command 1 answers 1", 1, &closeAnswersOne},
  };
}

}  // namespace semhost
