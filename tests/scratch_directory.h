#pragma once

#include "host/common/temp_directory.h"

// A directory of its own for one test's data files, removed afterwards.
class ScratchDirectory : public semhost::TempDirectory {
 public:
  ScratchDirectory() : TempDirectory("vornel-test-") {}
};
