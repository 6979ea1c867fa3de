// getModuleProperties and makeModule: answers stable over repeated calls; a library offers the
// module types 0 to n - 1, n the first index getModuleProperties refuses, and every index from n
// on, every negative one and every kind but 1 are refused.
#include <algorithm>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "host/commands/validate/checks/check.h"

namespace semhost {

namespace {

constexpr unsigned char kFill = 0xA5;

vornel::ModuleProperties filledProperties() {
  vornel::ModuleProperties p;
  std::memset(&p, kFill, sizeof p);
  return p;
}

bool sameText(const char* a, const char* b) {
  return (a == nullptr) == (b == nullptr) && (a == nullptr || std::strcmp(a, b) == 0);
}

// Loading happens before any check runs, in the check's own process; a module that does not load
// fails there with the loader's reason.
CheckResult libraryLoads(CheckContext& context) {
  return pass(context.library.path() + " loads and exports getModuleProperties and makeModule");
}

// The library's exports, each call told to the trace when there is one.
std::int32_t askProperties(CheckContext& context, std::int32_t index,
                           vornel::ModuleProperties* properties) {
  if (context.trace != nullptr) context.trace->begin();
  const std::int32_t answer = context.library.getModuleProperties(index, properties);
  if (context.trace != nullptr) context.trace->exportCall("getModuleProperties", index, 0, answer);
  return answer;
}

vornel::HostRecord* askInstance(CheckContext& context, std::int32_t index, std::int32_t kind) {
  if (context.trace != nullptr) context.trace->begin();
  vornel::HostRecord* record = context.library.makeModule(index, kind, nullptr, 0);
  if (context.trace != nullptr) {
    context.trace->exportCall("makeModule", index, kind, reinterpret_cast<std::intptr_t>(record));
  }
  return record;
}

// The index's properties agree over three calls; "" when they do, else the failure.
std::string unstableBecause(CheckContext& context, std::int32_t index) {
  const std::string call = "getModuleProperties(" + std::to_string(index) + ")";
  vornel::ModuleProperties first = filledProperties();
  if (askProperties(context, index, &first) == 0) return call + " answered 0";
  if (first.name == nullptr || first.identifier == nullptr) {
    return call + " left the name or identifier null";
  }
  for (int again = 2; again <= 3; ++again) {
    vornel::ModuleProperties next = filledProperties();
    askProperties(context, index, &next);
    if (!sameText(next.name, first.name) || !sameText(next.identifier, first.identifier) ||
        !sameText(next.aboutText, first.aboutText) || next.version != first.version) {
      return "call " + std::to_string(again) + " of " + call +
             " answered differently from the first";
    }
  }
  return "";
}

// The libraries of this ABI seen so far offer a handful of types; past this many the probe stops.
constexpr std::int32_t kMostTypes = 1000;

// The number of module types: the first index that getModuleProperties refuses.
std::int32_t moduleTypes(CheckContext& context) {
  std::int32_t index = 0;
  for (; index < kMostTypes; ++index) {
    vornel::ModuleProperties p = filledProperties();
    if (askProperties(context, index, &p) == 0) break;
  }
  return index;
}

// The indices that must be refused when the library has `types` types.
std::vector<std::int32_t> refusedIndices(std::int32_t types) {
  return {types, types + 1, -1, INT32_MAX, INT32_MIN};
}

std::string indicesText(const std::vector<std::int32_t>& indices) {
  std::string text;
  for (std::int32_t index : indices) text += (text.empty() ? "" : ", ") + std::to_string(index);
  return text;
}

std::string typesText(std::int32_t types) {
  return std::to_string(types) + " module type" + (types == 1 ? "" : "s");
}

// Every module type's properties, type 0 at least: a library that offers none fails here.
CheckResult propertiesStable(CheckContext& context) {
  const std::int32_t types = std::max(moduleTypes(context), std::int32_t{1});
  for (std::int32_t index = 0; index < types; ++index) {
    if (const std::string why = unstableBecause(context, index); !why.empty()) return fail(why);
  }
  vornel::ModuleProperties p = filledProperties();
  askProperties(context, 0, &p);
  if (types > 1) return pass("three calls agree for each of " + typesText(types));
  return pass("three calls agree: \"" + std::string(p.name) + "\", version " +
              std::to_string(p.version));
}

CheckResult propertiesRefused(CheckContext& context) {
  const std::int32_t types = moduleTypes(context);
  if (types == kMostTypes) {
    return fail("getModuleProperties answered 1 for every index from 0 to " +
                std::to_string(kMostTypes - 1));
  }
  const auto indices = refusedIndices(types);
  for (std::int32_t index : indices) {
    vornel::ModuleProperties p = filledProperties();
    const vornel::ModuleProperties fill = filledProperties();
    const std::int32_t answer = askProperties(context, index, &p);
    const std::string call = "getModuleProperties(" + std::to_string(index) + ")";
    if (answer != 0) return fail(call + " answered " + std::to_string(answer) + ", not 0");
    // Only the version number may be written for a refused index.
    p.version = fill.version;
    if (std::memcmp(&p, &fill, sizeof p) != 0) return fail(call + " wrote fields of the record");
  }
  return pass(typesText(types) + "; indices " + indicesText(indices) +
              " answer 0 and write at most the version");
}

CheckResult makeRefused(CheckContext& context) {
  const std::int32_t types = moduleTypes(context);
  std::vector<std::pair<std::int32_t, std::int32_t>> calls;
  for (std::int32_t index : refusedIndices(types)) calls.emplace_back(index, 1);
  for (std::int32_t index = 0; index < types; ++index) {
    for (std::int32_t kind : {0, 2, -1}) calls.emplace_back(index, kind);
  }
  for (auto [index, kind] : calls) {
    vornel::HostRecord* record = askInstance(context, index, kind);
    if (record != nullptr) {
      if (context.trace != nullptr) context.trace->begin();
      const std::intptr_t closed = record->dispatch(record, 1, 0, 0, nullptr, 0.0f);
      if (context.trace != nullptr) context.trace->command(1, 0, 0, nullptr, 0.0f, closed);
      return fail("makeModule(" + std::to_string(index) + ", " + std::to_string(kind) +
                  ") made an instance");
    }
  }
  return pass(typesText(types) + ": every index from " + std::to_string(types) +
              " on, negative index and kind other than 1 answers null");
}

}  // namespace

std::vector<Check> libraryChecks() {
  return {
      {"library-loads",
       "the file loads as a library of this build and exports getModuleProperties and makeModule",
       1, &libraryLoads, nullptr, false, true},
      {"properties-stable",
       "getModuleProperties of every module type answers 1 with the same name, identifier, about "
       "text and version on every call",
       1, &propertiesStable, nullptr, false, true},
      {"properties-refused",
       "getModuleProperties of every index past the module types answers 0 and writes at most "
       "the version",
       1, &propertiesRefused, nullptr, false, true},
      {"make-refused",
       "makeModule answers null for every index past the module types and every kind but 1", 1,
       &makeRefused, nullptr, false, true},
  };
}

}  // namespace semhost
