// What semhost validate hands from a check's process to semhost, and what its reports make of
// reasons that hold any bytes a module gave.
#include <gtest/gtest.h>

#include "host/commands/validate/runner/check_job.h"
#include "host/commands/validate/validate_reports.h"

namespace {

using semhost::CheckResult;
using Verdict = CheckResult::Verdict;

// Results are turned into lines and parsed back, text is escaped for XML, and a ValidateRun filled
// by hand is rendered as a summary, JUnit and JSON. The line tests pair resultLine with
// parseResultLine, so a change to one side's format shows up as a failed round trip. The report
// tests search for fragments of the rendered text, including its indentation and line breaks, so a
// change of layout fails them as surely as a wrong count.
TEST(ResultLine, CarriesEveryVerdictAndAOneLineReason) {
  const CheckResult cases[] = {
      {Verdict::Pass, "fine"},
      {Verdict::Fail, "a \"quoted\" reason: 0x7FC00000"},
      {Verdict::Skip, ""},
      {Verdict::Warn, "two\nlines\r\n"},
  };
  for (const CheckResult& sent : cases) {
    const auto received = semhost::parseResultLine(semhost::resultLine(sent));
    // An assertion, not an expectation, because the lines below dereference the optional.
    ASSERT_TRUE(received.has_value()) << sent.reason;
    EXPECT_EQ(received->verdict, sent.verdict);
    // Each line break character becomes one space and nothing is trimmed: "two\nlines\r\n" comes
    // back as "two lines" followed by two spaces.
    std::string oneLine = sent.reason;
    for (char& c : oneLine) c = (c == '\n' || c == '\r') ? ' ' : c;
    EXPECT_EQ(received->reason, oneLine);
  }
}

TEST(ResultLine, WhatIsNoResultIsNone) {
  // A line counts only with a known upper-case verdict, a space after it and a closing line feed,
  // so a message cut off part way is not taken for a result.
  for (const char* line : {"", "PASS", "PASS reason without its line end", "OKAY reason\n",
                           "PASSreason\n", "pass reason\n"}) {
    EXPECT_FALSE(semhost::parseResultLine(line).has_value()) << line;
  }
}

TEST(XmlText, EscapesMarkupAndReplacesWhatIsNoXmlCharacter) {
  const std::pair<std::string, std::string> cases[] = {
      {"a<b>&\"c'", "a&lt;b&gt;&amp;&quot;c&apos;"},
      {"tab\tkept, line\nnot", "tab\tkept, line?not"},
      {std::string("nul\0x", 5), "nul?x"},
      {"\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9",
       "\xC3\xA9t\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB9"},
      {"\xFF\xFE", "??"},                   // bytes that start no UTF-8 sequence
      {"\xC3", "?"},                        // a sequence cut short
      {"\xC0\xAF \xE0\x80\xAF", "?? ???"},  // overlong forms
      {"\xED\xA0\x80", "???"},              // a surrogate
      {"\xF4\x90\x80\x80", "????"},         // beyond U+10FFFF
  };
  for (const auto& [text, safe] : cases) EXPECT_EQ(semhost::xmlText(text), safe) << text;
}

TEST(Reports, CountEveryVerdictAndGiveEachRoundItsSuite) {
  semhost::ValidateRun run;
  run.modulePath = "M<1>.sem";
  run.rounds = 2;
  // After the verdict and reason come the round, its seed and the seconds. The times are exact
  // binary fractions, so their sum, 0.5 + 0.25 + 0.125 + 0.0, prints as 0.875 with no rounding
  // doubt.
  run.records = {{"a", {Verdict::Pass, ""}, 1, 11, 0.5},
                 {"b", {Verdict::Fail, "x < y"}, 1, 11, 0.25},
                 {"a", {Verdict::Warn, "slow"}, 2, 22, 0.125},
                 {"b", {Verdict::Skip, "none"}, 2, 22, 0.0}};
  EXPECT_EQ(semhost::summaryLine(semhost::countVerdicts(run.records)),
            "1 passed, 1 failed, 1 skipped, 1 warnings");
  const std::string xml = semhost::reportJunit(run);
  // The warning counts among the four tests but is neither a failure nor an error; its reason
  // appears as system-out text instead.
  EXPECT_NE(
      xml.find("<testsuites name=\"semhost validate\" tests=\"4\" failures=\"1\" errors=\"0\" "
               "skipped=\"1\" time=\"0.875\">"),
      std::string::npos)
      << xml;
  // The one failure belongs to round 1, so round 2 must show none: counts are kept per suite as
  // well as for the whole run.
  EXPECT_NE(xml.find("<testsuite name=\"M&lt;1&gt;.sem round 2\" tests=\"2\" failures=\"0\""),
            std::string::npos);
  EXPECT_NE(xml.find("<property name=\"seed\" value=\"22\"/>"), std::string::npos);
  EXPECT_NE(xml.find("name=\"b\" time=\"0.250\">\n      <failure message=\"x &lt; y\"/>"),
            std::string::npos);
  EXPECT_NE(xml.find("<system-out>WARN: slow</system-out>"), std::string::npos);
  EXPECT_NE(xml.find("<skipped message=\"none\"/>"), std::string::npos);
  const std::string json = semhost::reportJson(run);
  EXPECT_NE(json.find("\"result\": \"warn\",\n      \"reason\": \"slow\",\n      \"seed\": 22,\n"
                      "      \"round\": 2,\n      \"seconds\": 0.125"),
            std::string::npos)
      << json;
  EXPECT_NE(json.find("\"summary\": {\n    \"passed\": 1,\n    \"failed\": 1,"), std::string::npos);
}

// In a library of several types each type's results are told apart; the library's checks and a
// library of one type keep the plain class.
TEST(Reports, NameEachResultsModuleType) {
  semhost::ValidateRun run;
  run.records = {{"library-loads", {Verdict::Pass, ""}, 1, 1, 0.0, std::nullopt},
                 {"close", {Verdict::Pass, ""}, 1, 1, 0.0, 0},
                 {"close", {Verdict::Fail, "no"}, 1, 1, 0.0, 1}};
  for (bool several : {false, true}) {
    run.severalTypes = several;
    const std::string xml = semhost::reportJunit(run);
    // Only the class of the record with type 1 depends on severalTypes. The search below runs on
    // to the failure element, so the passing "close" of type 0 cannot satisfy it.
    const std::string type1 = several ? "semhost.validate.module1" : "semhost.validate";
    EXPECT_NE(xml.find("<testcase classname=\"semhost.validate\" name=\"library-loads\""),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<testcase classname=\"" + type1 +
                       "\" name=\"close\" time=\"0.000\">\n"
                       "      <failure"),
              std::string::npos)
        << xml;
  }
  const std::string json = semhost::reportJson(run);
  for (const char* named :
       {"\"name\": \"library-loads\",\n      \"moduleType\": null,",
        "\"name\": \"close\",\n      \"moduleType\": 1,\n      \"result\": \"fail\""}) {
    EXPECT_NE(json.find(named), std::string::npos) << json;
  }
}

}  // namespace
