/*
 * Defines the three data file operations with empty bodies, changing nothing.
 */
#include "queue_module/queue_module.h"

namespace vornel {

void QueueModule::resolveAndLoad() noexcept {}
void QueueModule::loadDataFile() noexcept {}
void QueueModule::saveDataFile() noexcept {}

}  // namespace vornel
