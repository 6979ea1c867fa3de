/*
 * Turns the records of a validate run into a JSON document, JUnit XML or a one-line count. Both
 * reports take the finished run, build one string and get their totals from countVerdicts, so they
 * agree on how a verdict is counted. In the XML, attribute values pass through attribute() and so
 * through xmlText, which escapes markup and replaces bytes it does not take. No state is kept
 * between calls.
 */
#include "host/commands/validate/validate_reports.h"

#include <nlohmann/json.hpp>

#include <cstdio>

#include "host/commands/validate/runner/check_job.h"

namespace semhost {

namespace {

using Verdict = CheckResult::Verdict;

std::string resultName(Verdict verdict) {
  switch (verdict) {
    case Verdict::Pass: return "pass";
    case Verdict::Fail: return "fail";
    case Verdict::Skip: return "skip";
    case Verdict::Warn: return "warn";
  }
  return "";
}

// Three decimals keep a time to the millisecond: 1.23456 gives "1.235" and 0.0004 gives "0.000".
std::string seconds(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.3f", value);
  return text;
}

// Bytes in a UTF-8 sequence that starts with `lead`, or 0 for a byte that starts none.
std::size_t sequenceLength(unsigned char lead) {
  if (lead < 0x80) return 1;
  // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII; a
  // continuation byte such as 0x82 begins nothing either.
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

// Whether the sequence of `length` bytes at `at` is complete and encodes a character XML takes:
// no overlong form, no surrogate, nothing above U+10FFFF.
bool continues(const std::string& text, std::size_t at, std::size_t length) {
  // Tested first, since it keeps the loop and the read of the second byte inside the text. The
  // caller passes a length above 1, so there is a second byte.
  if (at + length > text.size()) return false;
  for (std::size_t i = at + 1; i < at + length; ++i) {
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) return false;
  }
  const auto lead = static_cast<unsigned char>(text[at]);
  const auto second = static_cast<unsigned char>(text[at + 1]);
  // For these four leads the second byte decides the range. E0 80 80 would spell a character that
  // fits fewer bytes, ED A0 80 is the surrogate U+D800, and F4 90 80 80 is U+110000, one past the
  // last character.
  if (lead == 0xE0) return second >= 0xA0;
  if (lead == 0xED) return second <= 0x9F;
  if (lead == 0xF0) return second >= 0x90;
  if (lead == 0xF4) return second <= 0x8F;
  return true;
}

std::string attribute(const char* name, const std::string& value) {
  return std::string(" ") + name + "=\"" + xmlText(value) + "\"";
}

// A library with one type keeps the plain class name even for records that carry an index. With
// several types, a record of type 2 gives "semhost.validate.module2" and a library-wide record the
// plain name.
std::string className(const ValidateRun& run, const CheckRecord& record) {
  if (!run.severalTypes || !record.moduleType) return "semhost.validate";
  return "semhost.validate.module" + std::to_string(*record.moduleType);
}

std::string testCase(const ValidateRun& run, const CheckRecord& record) {
  std::string xml = "    <testcase" + attribute("classname", className(run, record)) +
                    attribute("name", record.name) + attribute("time", seconds(record.seconds));
  const std::string& reason = record.result.reason;
  switch (record.result.verdict) {
    case Verdict::Pass: return xml + "/>\n";
    case Verdict::Fail:
      return xml + ">\n      <failure" + attribute("message", reason) + "/>\n    </testcase>\n";
    case Verdict::Skip:
      return xml + ">\n      <skipped" + attribute("message", reason) + "/>\n    </testcase>\n";
    case Verdict::Warn:
      return xml + ">\n      <system-out>WARN: " + xmlText(reason) +
             "</system-out>\n    </testcase>\n";
  }
  return xml + "/>\n";
}

// Serves the root element and each suite, so it counts just the records it is given. Warnings add
// to tests but have no attribute: 5 passes, 1 failure and 2 warnings give tests="8" failures="1".
// The time is the sum of the checks' times, not the elapsed time of the run.
std::string countAttributes(const std::vector<CheckRecord>& records) {
  const VerdictCounts counts = countVerdicts(records);
  double total = 0;
  for (const auto& record : records) total += record.seconds;
  return attribute("tests", std::to_string(records.size())) +
         attribute("failures", std::to_string(counts.failed)) + attribute("errors", "0") +
         attribute("skipped", std::to_string(counts.skipped)) + attribute("time", seconds(total));
}

}  // namespace

VerdictCounts countVerdicts(const std::vector<CheckRecord>& records) {
  VerdictCounts counts;
  for (const auto& record : records) {
    switch (record.result.verdict) {
      case Verdict::Pass: ++counts.passed; break;
      case Verdict::Fail: ++counts.failed; break;
      case Verdict::Skip: ++counts.skipped; break;
      case Verdict::Warn: ++counts.warnings; break;
    }
  }
  return counts;
}

std::string summaryLine(const VerdictCounts& counts) {
  return std::to_string(counts.passed) + " passed, " + std::to_string(counts.failed) + " failed, " +
         std::to_string(counts.skipped) + " skipped, " + std::to_string(counts.warnings) +
         " warnings";
}

std::string reportJson(const ValidateRun& run) {
  // Made an array at once, so that a run without records gives [] and not null.
  nlohmann::ordered_json checks = nlohmann::ordered_json::array();
  for (const auto& record : run.records) {
    // A braced list of pairs that begin with a string becomes an object, and ordered_json keeps
    // its keys in the order written here.
    checks.push_back({{"name", record.name},
                      {"moduleType", record.moduleType ? nlohmann::ordered_json(*record.moduleType)
                                                       : nlohmann::ordered_json()},
                      {"result", resultName(record.result.verdict)},
                      {"reason", record.result.reason},
                      {"seed", record.seed},
                      {"round", record.round},
                      {"seconds", record.seconds}});
  }
  const VerdictCounts counts = countVerdicts(run.records);
  const nlohmann::ordered_json document = {
      {"module", run.modulePath},
      {"strictness", run.strictness},
      {"isolated", run.isolated},
      {"timeoutMs", run.timeoutMs},
      {"callTimeoutMs", run.callTimeoutMs},
      {"rounds", run.rounds},
      {"checks", std::move(checks)},
      {"summary",
       {{"passed", counts.passed},
        {"failed", counts.failed},
        {"skipped", counts.skipped},
        {"warnings", counts.warnings}}},
  };
  // By default dump throws on a string that is not valid UTF-8; with replace, such bytes in a path
  // or reason become U+FFFD and the report is still written.
  return document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string reportJunit(const ValidateRun& run) {
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites" +
                    attribute("name", "semhost validate") + countAttributes(run.records) + ">\n";
  // Rounds count from 1. A record with a round outside 1 to run.rounds would be in the root's
  // totals but in no suite, so the two must be kept in step.
  for (std::uint32_t round = 1; round <= run.rounds; ++round) {
    std::vector<CheckRecord> records;
    for (const auto& record : run.records) {
      if (record.round == round) records.push_back(record);
    }
    // A round without records gets no suite, and front() below needs at least one record.
    if (records.empty()) continue;
    // The first record's seed stands for the whole suite, which relies on the records of a round
    // sharing one seed.
    const std::string seed = std::to_string(records.front().seed);
    xml += "  <testsuite" + attribute("name", run.modulePath + " round " + std::to_string(round)) +
           countAttributes(records) + ">\n    <properties>\n      <property" +
           attribute("name", "seed") + attribute("value", seed) + "/>\n    </properties>\n";
    for (const auto& record : records) xml += testCase(run, record);
    xml += "  </testsuite>\n";
  }
  return xml + "</testsuites>\n";
}

std::string xmlText(const std::string& text) {
  std::string safe;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = sequenceLength(c);
    if (length > 1 && continues(text, i, length)) {
      safe.append(text, i, length);
      i += length;
      continue;
    }
    ++i;
    switch (c) {
      case '&': safe += "&amp;"; break;
      case '<': safe += "&lt;"; break;
      case '>': safe += "&gt;"; break;
      case '"': safe += "&quot;"; break;
      case '\'': safe += "&apos;"; break;
      // Tab is the only character below 0x20 that is kept; a line break becomes '?', so a reason
      // of several lines ends up on one.
      default: safe += (length == 1 && (c >= 0x20 || c == '\t')) ? static_cast<char>(c) : '?';
    }
  }
  return safe;
}

}  // namespace semhost
