// The host's answers to a module's requests, asked as the module asks them: through the callback
// handed to makeModule, on a test module loaded through its two exports.
#include <gtest/gtest.h>

#include <climits>

#include "host/hosting/module_host.h"
#include "host/loading/module_library.h"

namespace {

using semhost::ModuleHost;

// The callback the host handed to the last makeModule, and the module's own makeModule.
vornel::HostCallback handedCallback = nullptr;
vornel::MakeModuleFn modulesMake = nullptr;

vornel::HostRecord* SEM_CALL keepCallback(std::int32_t index, std::int32_t kind,
                                          vornel::HostCallback callback, std::int32_t hostValue) {
  handedCallback = callback;
  return modulesMake(index, kind, callback, hostValue);
}

std::unique_ptr<semhost::ModuleLibrary> loadTestModule(const char* name) {
  std::string error;
  auto library =
      semhost::ModuleLibrary::load(std::string(TEST_MODULE_DIR) + "/" + name + ".sem", error);
  EXPECT_NE(library, nullptr) << error;
  return library;
}

// LeftOutPins' table: In, Double, Half (audio), Offset (a float); its description "Spare" is
// left out, so description and table indices differ from Double on. A pin count of 6 leaves
// entries 4 and 5 empty.
TEST(ModuleHost, AnswersGetPinBufferWithTheBufferOfAnAudioEntryAndElse0) {
  auto library = loadTestModule("LeftOutPins");
  ASSERT_NE(library, nullptr);
  modulesMake = library->makeModule;
  library->makeModule = &keepCallback;
  semhost::HostOptions options;
  options.pinCount = 6;
  ModuleHost host(*library, options);
  ASSERT_TRUE(host.make());
  host.start();
  ASSERT_NE(handedCallback, nullptr);
  auto askBuffer = [&](std::int32_t index) {
    return handedCallback(host.record(),
                          static_cast<std::int32_t>(vornel::HostRequest::GetPinBuffer), index, 0,
                          nullptr, 0.0f);
  };
  struct Case {
    const char* what;
    std::int32_t index;
    bool hasBuffer;
  };
  const Case cases[] = {
      {"the audio input In", 0, true},
      {"Double, the entry after the left-out description", 1, true},
      {"Half", 2, true},
      {"Offset, a float parameter", 3, false},
      {"an empty entry within the pin count", 4, false},
      {"past the table", 6, false},
      {"far past the table", INT_MAX, false},
      {"negative", -1, false},
      {"most negative", INT_MIN, false},
  };
  for (const Case& c : cases) {
    const std::intptr_t expected =
        c.hasBuffer ? reinterpret_cast<std::intptr_t>(host.buffer(c.index)) : 0;
    EXPECT_EQ(askBuffer(c.index), expected) << c.what;
  }
  EXPECT_NE(host.buffer(1), host.buffer(2));
  host.close();
}

}  // namespace
