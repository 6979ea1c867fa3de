// On Windows the work runs in this process for now, under the crash guard's handler: a crash
// still ends in one line and status 3, and the render asks after every block for an interrupt.
#include <windows.h>

#include <cstdio>

#include "host/common/crash_guard.h"
#include "host/common/supervised_child.h"

namespace semhost {

std::string ChildEnd::crashName(bool) const {
  char text[32];
  std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(status));
  return text;
}

ChildEnd superviseChild(const std::function<int(int)>& work, const ChildLimits&) {
  catchInterrupts();
  CrashGuard::install();
  ChildEnd end;
  end.status = work(-1);
  if (interruptSignal() != 0) {
    end.how = ChildEnd::How::Interrupted;
    end.status = interruptSignal();
  }
  return end;
}

LoaderMessages::LoaderMessages() {}

LoaderMessages::~LoaderMessages() {}

}  // namespace semhost
