// The data file's bytes: what saveDataFile writes for given slots, and what loadDataFile makes of
// given text, on a QueueModule made in the test with its path pointing into a scratch directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "queue_module/data_file/number_text.h"
#include "queue_module/queue_module.h"
#include "queue_module/queue_module_probe.h"
#include "tests/file_fixtures.h"
#include "tests/queue_module/data_file/failing_reads.h"
#include "tests/queue_module/data_file/traced_calls.h"
#include "tests/scratch_directory.h"

#if defined(__linux__)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <thread>
#endif

namespace vornel {
namespace {

SampleBits bits(float f) { return std::bit_cast<SampleBits>(f); }

// A queue whose data file is `name` in its own scratch directory.
class FileQueue {
 public:
  explicit FileQueue(std::int32_t length, const std::string& name = "queue.txt")
      : module(nullptr, 0), path(dir.file(name).string()) {
    queue.setResolvedPath(path.c_str());
    queue.setLength(length);
    queue.resize();
    queue.setWritePos(length - 1);
  }
  void setSlots(const std::vector<SampleBits>& values) {
    for (std::size_t i = 0; i < values.size(); ++i) queue.slots()[i] = values[i];
  }
  std::vector<SampleBits> slots() const { return {queue.slots(), queue.slots() + queue.length()}; }
  std::string saved() {
    queue.saveDataFile();
    return dir.read(std::filesystem::path(path).filename().string()).value_or("<no file>");
  }
  void load(const std::string& text) {
    dir.write(std::filesystem::path(path).filename().string(), text);
    queue.loadDataFile();
  }

  ScratchDirectory dir;
  QueueModule module;
  QueueModuleProbe queue{module};
  std::string path;
};

std::string repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

struct SaveCase {
  const char* why;
  std::vector<SampleBits> slots;
  std::int32_t writePos;
  std::string expected;
};

TEST(SaveDataFile, WritesTheFormatByteForByte) {
  const std::vector<SaveCase> cases = {
      {"two values", {bits(0.5f), bits(-0.25f)}, 1, "1, 5.000000, -2.500000\r\n"},
      {"one value", {bits(1.5f)}, 0, "0, 15.000000\r\n"},
      {"ten values: one line, no trailing comma", std::vector<SampleBits>(10, 0), 9,
       "9, " + repeat("0.000000, ", 9) + "0.000000\r\n"},
      {"twelve values: ten, then two", std::vector<SampleBits>(12, 0), 0,
       "0, " + repeat("0.000000, ", 9) + "0.000000\r\n0.000000, 0.000000\r\n"},
      {"twenty values: two full lines", std::vector<SampleBits>(20, bits(1.0f)), 19,
       "19, " + repeat("10.000000, ", 9) + "10.000000\r\n" + repeat("10.000000, ", 9) +
           "10.000000\r\n"},
      {"signs of zero",
       {bits(-0.0f), bits(-1e-8f), bits(1e-8f)},
       2,
       "2, 0.000000, -0.000000, 0.000000\r\n"},
      {"an exact half at the sixth decimal rounds away from zero",
       {bits(0.00390625f), bits(-0.00390625f)},
       0,
       "0, 0.039063, -0.039063\r\n"},
      {"non-finite values",
       {0x7F800000, 0xFF800000, 0xFFC00000, 0x7FC00000, 0xFFC00001, 0x7F800001},
       5,
       "5, 1.#INF00, -1.#INF00, -1.#IND00, 1.#QNAN0, -1.#QNAN0, 1.#QNAN0\r\n"},
      {"the largest float: every digit",
       {0x7F7FFFFF},
       0,
       "0, 3402823466385288600000000000000000000000.000000\r\n"},
  };
  for (const auto& c : cases) {
    FileQueue q(static_cast<std::int32_t>(c.slots.size()));
    q.setSlots(c.slots);
    q.queue.setWritePos(c.writePos);
    EXPECT_EQ(q.saved(), c.expected) << c.why;
  }
}

TEST(SaveDataFile, ReplacesAnOldFileAndLeavesNoTemporary) {
  FileQueue q(1);
  q.dir.write("queue.txt", std::string(5000, 'x'));
  q.setSlots({bits(2.0f)});
  q.queue.setWritePos(0);
  EXPECT_EQ(q.saved(), "0, 20.000000\r\n");
  EXPECT_EQ(entriesOf(q.dir.path()), std::vector<std::string>{"queue.txt"});
}

TEST(SaveDataFile, AnUncreatableFileIsSimplyNotWritten) {
  FileQueue q(1, "missing-directory/queue.txt");
  q.queue.saveDataFile();
  EXPECT_TRUE(std::filesystem::is_empty(q.dir.path()));
  q.queue.setResolvedPath("");
  q.queue.saveDataFile();  // an empty path names no file
  EXPECT_TRUE(std::filesystem::is_empty(q.dir.path()));
}

#if defined(__linux__)
// The child may write files of at most 64 bytes: the save of 100 values fails midway, as on a
// full disk. The previous file must survive whole and the temporary must be gone.
[[noreturn]] void saveIntoAFullDisk(FileQueue& q) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit = {64, 64};
  setrlimit(RLIMIT_FSIZE, &limit);
  q.queue.saveDataFile();
  const bool oldFileWhole = q.dir.read("queue.txt") == std::string("7, 1.000000\r\n");
  const bool noTemporary = entriesOf(q.dir.path()) == std::vector<std::string>{"queue.txt"};
  std::_Exit(oldFileWhole && noTemporary ? 0 : 1);
}

TEST(SaveDataFile, AFailedWriteLeavesTheOldFileWhole) {
  FileQueue q(100);
  q.setSlots(std::vector<SampleBits>(100, bits(123.456f)));
  q.dir.write("queue.txt", "7, 1.000000\r\n");
  EXPECT_EXIT(saveIntoAFullDisk(q), testing::ExitedWithCode(0), "");
}
#endif

#if defined(__linux__)
// A save writes its temporary beside the data file, also when the current directory is another
// (one that takes no new file, where the superuser can make one), flushes it before it takes the
// data file's name, and flushes the directory after.
TEST(SaveDataFile, FlushesTheTemporaryBesideTheFileBeforeTheRename) {
  FileQueue q(3);
  q.dir.write("queue.txt", "old");
  ScratchDirectory elsewhere;
  const ImmutableDirectory unwritable(elsewhere.path());
  const CurrentDirectory inside(elsewhere.path());
  const std::string directory = std::filesystem::canonical(q.dir.path()).string();
  std::vector<std::string> calls;
  {
    const TracedCalls trace;
    q.setSlots({bits(1.0f), bits(2.0f), bits(3.0f)});
    EXPECT_EQ(q.saved(), "2, 10.000000, 20.000000, 30.000000\r\n");
    calls = trace.calls();
  }
  ASSERT_EQ(calls.size(), 3u) << ::testing::PrintToString(calls);
  const std::string temporary = calls[0].substr(std::string("fsync ").size());
  const std::string name = std::filesystem::path(temporary).filename().string();
  EXPECT_EQ(calls[0], "fsync " + directory + "/" + name);
  EXPECT_TRUE(isTemporaryName(name)) << name;
  EXPECT_EQ(calls[1], "rename " + directory + "/" + name + " " + directory + "/queue.txt");
  EXPECT_EQ(calls[2], "fsync " + directory);
}

// Saves of one data file by processes of their own, as two hosts (or a host that is killed)
// make them. Whatever happens to each, the file afterwards is the one before or one complete
// save, and nothing but the temporary files of saves cut short is left beside it.
class RacingSaves : public ::testing::Test {
 protected:
  // A queue of `length` slots, all holding `value`, whose data file is data.txt here.
  std::unique_ptr<QueueModule> queueOf(std::int32_t length, float value) {
    auto q = std::make_unique<QueueModule>(nullptr, 0);
    QueueModuleProbe probe(*q);
    probe.setResolvedPath(path.c_str());
    probe.setLength(length);
    EXPECT_TRUE(probe.resize());
    for (std::int32_t i = 0; i < length; ++i) probe.slots()[i] = bits(value);
    probe.setWritePos(0);
    return q;
  }
  // The data file's bytes.
  std::string contents() { return readFile(path).value_or("<no file>"); }
  // What `q` saves: its text, from a save of its own.
  std::string textOf(QueueModule& q) {
    QueueModuleProbe(q).saveDataFile();
    return contents();
  }
  // A child that saves `q` when the parent closes `start` (the write end of a pipe), after
  // limiting the size of the files it writes to `sizeLimit` bytes (0: no limit).
  pid_t startSaver(QueueModule& q, int start[2], rlim_t sizeLimit) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    ::close(start[1]);
    char go;
    while (::read(start[0], &go, 1) < 0) {
    }
    if (sizeLimit > 0) {
      std::signal(SIGXFSZ, SIG_IGN);
      const rlimit limit = {sizeLimit, sizeLimit};
      setrlimit(RLIMIT_FSIZE, &limit);
    }
    QueueModuleProbe(q).saveDataFile();
    std::_Exit(0);
  }
  // Removes the temporaries that saves cut short left, answering how many there were; anything
  // else but the data file fails the test.
  std::size_t removeLeftovers() {
    std::size_t temporaries = 0;
    for (const auto& name : entriesOf(dir.path())) {
      if (name == "data.txt") continue;
      EXPECT_TRUE(isTemporaryName(name)) << name;
      std::filesystem::remove(dir.file(name));
      ++temporaries;
    }
    return temporaries;
  }

  ScratchDirectory dir;
  std::string path = dir.file("data.txt").string();
  std::mt19937 random{20261219};
};

// The second saver writes the longer text and fails (or is killed) while the first may finish:
// two saves that shared one temporary file left a mixture of both under the data file's name.
TEST_F(RacingSaves, TwoSaversOneFailingPartWayOrKilled) {
  auto first = queueOf(20000, 1.0f);
  auto second = queueOf(20000, 1234.5678f);
  const std::string firstText = textOf(*first);
  const std::string secondText = textOf(*second);
  const rlim_t partWay = (firstText.size() + secondText.size()) / 2;
  const auto began = std::chrono::steady_clock::now();
  QueueModuleProbe(*second).saveDataFile();
  const auto saveTime = std::chrono::steady_clock::now() - began;
  for (int round = 0; round < 40; ++round) {
    const bool kill = round % 2 == 1;
    const std::string before = contents();
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    const pid_t whole = startSaver(*first, start, 0);
    const pid_t cut = startSaver(*second, start, kill ? 0 : partWay);
    ::close(start[0]);
    ::close(start[1]);
    if (kill) {
      std::this_thread::sleep_for(saveTime * (random() % 1000) / 1000);
      ::kill(cut, SIGKILL);
    }
    ASSERT_EQ(waitpid(whole, nullptr, 0), whole);
    ASSERT_EQ(waitpid(cut, nullptr, 0), cut);
    const std::string after = contents();
    EXPECT_TRUE(after == before || after == firstText || (kill && after == secondText))
        << "round " << round << ": " << after.size() << " bytes";
    EXPECT_LE(removeLeftovers(), kill ? 1u : 0u) << "round " << round;
  }
}

TEST_F(RacingSaves, ASaveOfAMillionSlotsKilledAtRandomMoments) {
  auto old = queueOf(1000000, 1.0f);
  auto fresh = queueOf(1000000, 2.0f);
  const std::string freshText = textOf(*fresh);
  const auto began = std::chrono::steady_clock::now();
  QueueModuleProbe(*old).saveDataFile();
  const auto saveTime = std::chrono::steady_clock::now() - began;
  const std::string oldText = contents();
  for (int round = 0; round < 16; ++round) {
    int start[2];
    ASSERT_EQ(pipe(start), 0);
    const pid_t saver = startSaver(*fresh, start, 0);
    ::close(start[0]);
    ::close(start[1]);
    // Up to half as long again as a save takes here, so that some saves finish.
    std::this_thread::sleep_for(saveTime * (random() % 1500) / 1000);
    ::kill(saver, SIGKILL);
    ASSERT_EQ(waitpid(saver, nullptr, 0), saver);
    const std::string after = contents();
    EXPECT_TRUE(after == oldText || after == freshText)
        << "round " << round << ": " << after.size() << " bytes";
    EXPECT_LE(removeLeftovers(), 1u) << "round " << round;
    if (after != oldText) QueueModuleProbe(*old).saveDataFile();
  }
}
#endif

struct LoadCase {
  const char* why;
  std::string text;
  std::int32_t length;
  std::vector<SampleBits> before, expectedSlots;
  std::int32_t expectedWritePos, expectedReadPos;
};

// What the reader stores for a value token: the parsed double times the single-precision 0.1,
// rounded to single precision.
SampleBits stored(double parsed) {
  return bits(static_cast<float>(parsed * static_cast<double>(0.1f)));
}

TEST(LoadDataFile, ReadsPositionsAndValues) {
  const SampleBits nine = bits(9.0f);
  const std::vector<LoadCase> cases = {
      {"the two-value example",
       "1, 5.000000, -2.500000\r\n",
       2,
       {0, 0},
       {bits(0.5f), bits(-0.25f)},
       1,
       0},
      {"more values than slots", "0, 1, 2, 3, 4\r\n", 2, {0, 0}, {stored(1), stored(2)}, 0, 1},
      {"fewer values than slots", "2, 1\r\n", 3, {nine, nine, nine}, {stored(1), nine, nine}, 2, 0},
      {"any mix of separators",
       "3\n1\t2  3",
       4,
       {0, 0, 0, nine},
       {stored(1), stored(2), stored(3), nine},
       3,
       0},
      {"leading and doubled separators", "\r\n, ,1,,\t\r\n5", 2, {0, 0}, {stored(5), 0}, 1, 0},
      {"exponent letters",
       "0 1d3 1e-1 2D+1 5E1",
       4,
       {0, 0, 0, 0},
       {stored(1000), stored(0.1), stored(20), stored(50)},
       0,
       1},
      {"words and written non-finite forms",
       "0 inf nan 1.#INF00 -1.#IND00 0x10",
       5,
       {nine, nine, nine, nine, nine},
       {0, 0, stored(1), stored(-1), 0},
       0,
       1},
      {"a negative zero token keeps its sign", "0 -0.000000", 1, {nine}, {bits(-0.0f)}, 0, 0},
      {"the write position wraps modulo 2^32",
       "4294967297, 0, 0, 0",
       4,
       {0, 0, 0, 0},
       {0, 0, 0, 0},
       1,
       2},
      {"a write position beyond the end goes to the last slot",
       "7, 1, 2",
       3,
       {0, 0, 0},
       {stored(1), stored(2), 0},
       2,
       0},
      {"2^31 wraps to a negative write position: last slot",
       "2147483648, 1",
       3,
       {0, 0, 0},
       {stored(1), 0, 0},
       2,
       0},
      {"a negative write position: last slot", "-1, 1", 2, {0, 0}, {stored(1), 0}, 1, 0},
      {"no token at all", " \r\n,\t", 3, {nine, 0, 0}, {nine, 0, 0}, 0, 1},
      {"an empty file", "", 1, {nine}, {nine}, 0, 0},
      {"the text ends at a zero byte",
       std::string("0, 1\0, 2", 8),
       2,
       {nine, nine},
       {stored(1), nine},
       0,
       1},
  };
  for (const auto& c : cases) {
    FileQueue q(c.length);
    q.setSlots(c.before);
    q.queue.setOutputValue(0xDEADBEEF);
    q.load(c.text);
    EXPECT_EQ(q.slots(), c.expectedSlots) << c.why;
    EXPECT_EQ(q.queue.writePos(), c.expectedWritePos) << c.why;
    EXPECT_EQ(q.queue.readPos(), c.expectedReadPos) << c.why;
    EXPECT_EQ(q.queue.outputValue(), q.queue.slots()[q.queue.writePos()]) << c.why;
  }
}

TEST(LoadDataFile, AMissingFileSetsThePositionsAndNothingElse) {
  for (std::int32_t length : {4, 1}) {
    FileQueue q(length);
    std::vector<SampleBits> before(length, bits(3.0f));
    q.setSlots(before);
    q.queue.setOutputValue(bits(-5.0f));
    q.queue.loadDataFile();
    EXPECT_EQ(q.slots(), before);
    EXPECT_EQ(q.queue.writePos(), 0);
    EXPECT_EQ(q.queue.readPos(), 1 % length);
    EXPECT_EQ(q.queue.outputValue(), bits(-5.0f));
  }
}

TEST(LoadDataFile, CreatesTheSlotsWhenThereAreNone) {
  QueueModule module(nullptr, 0);
  QueueModuleProbe queue(module);
  ScratchDirectory dir;
  dir.write("q.txt", "1, 5.000000, -2.500000\r\n");
  queue.setResolvedPath(dir.file("q.txt").string().c_str());
  queue.loadDataFile();
  ASSERT_NE(queue.slots(), nullptr);
  EXPECT_EQ(queue.slots()[1], bits(-0.25f));
  EXPECT_EQ(queue.outputValue(), bits(-0.25f));
}

// The load as the module once did it, from the whole text at once: the text up to its first zero
// byte split into tokens at runs of delimiters, the first token the write position, then up to
// `length` values, each token read whole.
struct ReferenceLoad {
  std::vector<SampleBits> slots;
  std::int32_t writePos = 0;
  std::int32_t readPos = 0;
  SampleBits outputValue = 0;
};

std::vector<std::string> wholeTextTokens(const std::string& file) {
  const std::string text(file.c_str());
  std::vector<std::string> tokens;
  const char* const delimiters = ",\n\t \r";
  for (std::size_t at = text.find_first_not_of(delimiters); at != std::string::npos;) {
    const std::size_t end = std::min(text.find_first_of(delimiters, at), text.size());
    tokens.push_back(text.substr(at, end - at));
    at = text.find_first_not_of(delimiters, end);
  }
  return tokens;
}

ReferenceLoad referenceLoad(const std::string& file, std::vector<SampleBits> slots) {
  const std::int32_t length = static_cast<std::int32_t>(slots.size());
  ReferenceLoad load{std::move(slots), 0, 1 % length, 0};
  const std::vector<std::string> tokens = wholeTextTokens(file);
  if (!tokens.empty()) {
    const std::string& first = tokens[0];
    const std::int32_t position = parseWritePosition(first.data(), first.data() + first.size());
    const bool inside = position >= 0 && position < length;
    load.writePos = inside ? position : length - 1;
    load.readPos = inside ? (position + 1) % length : 0;
  }
  for (std::size_t i = 1; i < tokens.size() && i <= load.slots.size(); ++i) {
    load.slots[i - 1] = parseSlotBits(tokens[i].data(), tokens[i].data() + tokens[i].size());
  }
  load.outputValue = load.slots[static_cast<std::size_t>(load.writePos)];
  return load;
}

// A random data file: a write position (inside the queue or not), then value tokens short and
// long (some longer than 64 KiB), written and odd, between runs of any delimiters; tokens placed
// across multiples of 64 KiB, where the pieces read end; now and then a zero byte.
std::string randomDataFile(std::mt19937& random, std::int32_t length) {
  const auto chance = [&](unsigned percent) { return random() % 100 < percent; };
  const char* const delimiters = ",\n\t \r";
  const auto separators = [&] {
    std::string run(chance(5) ? random() % 70000 : 1 + random() % 4, ',');
    for (char& c : run) c = delimiters[random() % 5];
    return run;
  };
  const char* const odd[] = {"1e5e", "x", "+", "-", "inf", "1.#INF00", "-0", ".5", "1d-3", "\v7"};
  const auto valueToken = [&]() -> std::string {
    switch (random() % 4) {
      case 0: {
        char text[kMaxSlotTextLength];
        return std::string(text, writeSlotText(text, static_cast<SampleBits>(random())));
      }
      case 1: return odd[random() % 10];
      case 2: return std::string(1 + random() % (chance(10) ? 140000 : 900), '7') + ".5e-3";
      default: return std::to_string(static_cast<int>(random() % 2001) - 1000) + ".25";
    }
  };
  std::string file = chance(20) ? separators() : "";
  const std::int32_t position = static_cast<std::int32_t>(random() % (2 * length + 2)) - 1;
  file += chance(5) ? std::string(70000, '0') + std::to_string(position) : std::to_string(position);
  const std::int32_t values = static_cast<std::int32_t>(random() % (length + 4));
  for (std::int32_t i = 0; i < values; ++i) {
    file += separators();
    const std::string token = valueToken();
    if (chance(40)) {
      constexpr std::size_t kBoundary = 64 * 1024;
      const std::size_t target = (file.size() / kBoundary + 1) * kBoundary -
                                 random() % (std::min<std::size_t>(token.size(), 60) + 2);
      if (target > file.size()) file += std::string(target - file.size(), delimiters[random() % 5]);
    }
    file += token;
  }
  if (chance(50)) file += "\r\n";
  if (chance(15)) file.insert(random() % (file.size() + 1), 1, '\0');
  return file;
}

TEST(LoadDataFile, ReadsWhatTheWholeTextGives) {
  std::mt19937 random(64);
  for (int i = 0; i < 300; ++i) {
    const std::int32_t length = 1 + static_cast<std::int32_t>(random() % 40);
    const std::string file = randomDataFile(random, length);
    std::vector<SampleBits> before(static_cast<std::size_t>(length));
    for (SampleBits& slot : before) slot = static_cast<SampleBits>(random());
    const ReferenceLoad expected = referenceLoad(file, before);
    FileQueue q(length);
    q.setSlots(before);
    q.load(file);
    ASSERT_EQ(q.slots(), expected.slots) << "file " << i << " of " << file.size() << " bytes";
    ASSERT_EQ(q.queue.writePos(), expected.writePos) << "file " << i;
    ASSERT_EQ(q.queue.readPos(), expected.readPos) << "file " << i;
    ASSERT_EQ(q.queue.outputValue(), expected.outputValue) << "file " << i;
  }
}

#if defined(__linux__)
// The file holds values for every slot across several pieces; reading fails at the first, the
// second or the third piece. No slot may take a value from the part read before the failure.
TEST(LoadDataFile, AReadFailurePartWayLeavesTheSlotsAsTheyWere) {
  constexpr std::int32_t kLength = 40000;
  FileQueue q(kLength);
  const std::vector<SampleBits> before(kLength, bits(9.0f));
  q.dir.write("queue.txt", "5, " + repeat("1.500000, ", kLength));
  for (int successfulReads : {0, 1, 2}) {
    q.setSlots(before);
    q.queue.setOutputValue(bits(-5.0f));
    {
      const FailingReads failing(successfulReads);
      q.queue.loadDataFile();
    }
    EXPECT_EQ(q.slots(), before) << successfulReads;
    EXPECT_EQ(q.queue.writePos(), 0) << successfulReads;
    EXPECT_EQ(q.queue.readPos(), 1) << successfulReads;
    EXPECT_EQ(q.queue.outputValue(), bits(-5.0f)) << successfulReads;
  }
  q.queue.loadDataFile();
  EXPECT_EQ(q.slots(), std::vector<SampleBits>(kLength, stored(1.5))) << "read without failures";
  EXPECT_EQ(q.queue.writePos(), 5);
}

// How much memory and time one load takes, measured in a child process that starts from a reset
// peak: the growth of the peak resident size over the resident size before the load.
struct LoadCost {
  bool measured = false;
  long peakGrowthKiB = 0;
  double seconds = 0;
  SampleBits slots[3] = {};
  std::int32_t writePos = -1;
};

long statusKiB(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::strlen(field)));
  }
  return -1;
}

LoadCost loadInChild(FileQueue& q) {
  int channel[2];
  if (pipe(channel) != 0) return {};
  const pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    LoadCost cost;
    cost.measured = static_cast<bool>(std::ofstream("/proc/self/clear_refs") << "5" << std::flush);
    const long before = statusKiB("VmRSS:");
    const auto start = std::chrono::steady_clock::now();
    q.queue.loadDataFile();
    cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    cost.peakGrowthKiB = statusKiB("VmHWM:") - before;
    cost.measured = cost.measured && before > 0;
    std::copy(q.queue.slots(), q.queue.slots() + 3, cost.slots);
    cost.writePos = q.queue.writePos();
    const bool sent = write(channel[1], &cost, sizeof cost) == sizeof cost;
    std::_Exit(sent ? 0 : 1);
  }
  close(channel[1]);
  LoadCost cost;
  const bool received = child > 0 && read(channel[0], &cost, sizeof cost) == sizeof cost;
  close(channel[0]);
  if (child > 0) waitpid(child, nullptr, 0);
  if (!received) cost.measured = false;
  return cost;
}

void expectBoundedLoad(FileQueue& q, const std::vector<SampleBits>& slots, std::int32_t writePos,
                       const char* what) {
  constexpr long kBoundKiB = 16 * 1024;
  const LoadCost cost = loadInChild(q);
  ASSERT_TRUE(cost.measured) << what << ": no figures from the child";
  EXPECT_EQ(std::vector<SampleBits>(cost.slots, cost.slots + 3), slots) << what;
  EXPECT_EQ(cost.writePos, writePos) << what;
  EXPECT_LT(cost.peakGrowthKiB, kBoundKiB) << what;
  std::printf("[ figures  ] %s: peak memory +%ld KiB, %.3f s\n", what, cost.peakGrowthKiB,
              cost.seconds);
}

constexpr std::uint64_t kGiB = std::uint64_t{1} << 30;

TEST(LoadDataFileMemory, ASparse2GiBFileWithAQueueOf3) {
  FileQueue q(3);
  q.dir.write("queue.txt", "2, 1.5, -2.5, 7.25, 8\r\n");
  std::error_code error;
  std::filesystem::resize_file(q.path, 2 * kGiB, error);
  if (error) GTEST_SKIP() << "the file system holds no sparse file of 2 GiB: " << error.message();
  expectBoundedLoad(q, {stored(1.5), stored(-2.5), stored(7.25)}, 2, "sparse 2 GiB file");
}

TEST(LoadDataFileMemory, OneTokenOf1GiB) {
  FileQueue q(3);
  const std::uintmax_t available = std::filesystem::space(q.dir.path()).available;
  if (available < kGiB + kGiB / 4) {
    GTEST_SKIP() << "a token of 1 GiB needs 1.25 GiB free in " << q.dir.path() << ", "
                 << available / (1024 * 1024) << " MiB are";
  }
  {
    std::ofstream file(q.path, std::ios::binary);
    file << "0, 0.";
    const std::string threes(1 << 20, '3');
    for (int i = 0; i < 1024; ++i) file << threes;
    file << ", 2.5, 7.5\r\n";
    ASSERT_TRUE(file.flush()) << "writing the file of 1 GiB failed";
  }
  expectBoundedLoad(q, {stored(1.0 / 3.0), stored(2.5), stored(7.5)}, 0,
                    "token of 1 GiB (0.333...)");
}
#endif

// Every value comes back within 5e-8 (the file keeps ten times the value with six decimals)
// plus the rounding to single precision.
TEST(DataFile, RandomSlotsSurviveASaveAndALoad) {
  std::mt19937 random(20261218);
  std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
  FileQueue q(1000);
  std::vector<float> values;
  for (int i = 0; i < 1000; ++i)
    values.push_back(i % 3 == 0 ? value(random) / 1e6f : value(random));
  for (int i = 0; i < 1000; ++i) q.queue.slots()[i] = bits(values[i]);
  q.queue.setWritePos(417);
  q.queue.saveDataFile();
  FileQueue back(1000);
  back.queue.setResolvedPath(q.queue.resolvedPath());
  back.queue.loadDataFile();
  EXPECT_EQ(back.queue.writePos(), 417);
  for (int i = 0; i < 1000; ++i) {
    const double original = values[i];
    const double loaded = std::bit_cast<float>(back.queue.slots()[i]);
    const double halfUlp = std::abs(original) * std::ldexp(1.0, -24);
    EXPECT_LE(std::abs(loaded - original), 5e-8 + 2 * halfUlp + 1e-45) << i << ": " << original;
  }
}

TEST(ResolveAndLoad, APathBufferFilledToTheEndIsTerminated) {
  static bool asked = false;
  HostCallback fillEverything = [](HostRecord*, std::int32_t request, std::int32_t index,
                                   std::int32_t size, void* buffer, float) -> std::intptr_t {
    if (request == static_cast<std::int32_t>(HostRequest::ResolvePath)) {
      asked = index == 2 && size == 300;
      std::memset(buffer, 'a', static_cast<std::size_t>(size));
    }
    return 0;
  };
  QueueModule module(fillEverything, 0);
  QueueModuleProbe queue(module);
  queue.resolveAndLoad();
  EXPECT_TRUE(asked);
  EXPECT_EQ(queue.resolvedPath()[299], '\0');
  EXPECT_EQ(std::strlen(queue.resolvedPath()), 299u);
  EXPECT_NE(queue.slots(), nullptr) << "the load still creates the slots";
}

}  // namespace
}  // namespace vornel
