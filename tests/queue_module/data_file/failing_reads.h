#pragma once

// Linux builds of the unit tests link with --wrap=read: every read() that the module's code makes
// goes through the test's wrapper, which passes it on unless a FailingReads scope says otherwise.
#if defined(__linux__)

// While it exists, read() lets `successfulReads` calls through and then fails every call with
// EIO, as a disk with a bad sector does.
class FailingReads {
 public:
  explicit FailingReads(int successfulReads);
  ~FailingReads();
  FailingReads(const FailingReads&) = delete;
  FailingReads& operator=(const FailingReads&) = delete;
};

#endif
