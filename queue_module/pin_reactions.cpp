#include "queue_module/queue_module.h"

namespace vornel {

void QueueModule::onPinStateChange(Pin&) noexcept {}

void QueueModule::close() noexcept {}

}  // namespace vornel
