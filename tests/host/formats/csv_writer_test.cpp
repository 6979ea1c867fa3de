// CSV text as semhost apply writes it: one row per sample, shortest exact numbers, quoted names.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "host/formats/csv_writer.h"

namespace {

TEST(Csv, OneRowPerSampleInShortestExactText) {
  const std::vector<float> in = {0.1f, -0.0f, 1e-45f}, out = {NAN, -INFINITY, 16777216.0f};
  std::string csv = semhost::csvHeader({"In", "Out, \"x\""});
  semhost::appendCsvRows(csv, 0, {in.data(), out.data()}, 1);
  semhost::appendCsvRows(csv, 1, {in.data() + 1, out.data() + 1}, 2);
  EXPECT_EQ(csv,
            "sample,In,\"Out, \"\"x\"\"\"\n"
            "0,0.1,nan\n"
            "1,-0,-inf\n"
            "2,1e-45,16777216\n");
}

}  // namespace
