#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "host/hosting/module_host.h"
#include "host/loading/module_library.h"

// The built Module.sem, loaded once for the whole test program as a host loads it.
inline semhost::ModuleLibrary& builtModule() {
  static std::unique_ptr<semhost::ModuleLibrary> library = [] {
    std::string error;
    auto loaded = semhost::ModuleLibrary::load(VORNEL_MODULE_PATH, error);
    if (loaded == nullptr) {
      ADD_FAILURE() << error;
      std::abort();
    }
    return loaded;
  }();
  return *library;
}
