/*
 * A FailingReads scope steers the wrapped read() through a switch and a countdown that all callers
 * share.
 */
#include "tests/queue_module/data_file/failing_reads.h"

#include <unistd.h>

#include <cerrno>

namespace {

bool failing = false;
int readsLeft = 0;

}  // namespace

extern "C" ssize_t __real_read(int fd, void* buffer, size_t size);

extern "C" ssize_t __wrap_read(int fd, void* buffer, size_t size) {
  // Starting from 2, calls see 2, 1, then 0, so the third fails.
  if (failing && readsLeft-- <= 0) {
    errno = EIO;
    return -1;
  }
  return __real_read(fd, buffer, size);
}

FailingReads::FailingReads(int successfulReads) {
  failing = true;
  readsLeft = successfulReads;
}

FailingReads::~FailingReads() { failing = false; }
