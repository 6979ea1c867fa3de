#pragma once

#include <cstdint>
#include <string>

namespace semhost {

// Display words for the codes of a pin description.
std::string directionName(std::int32_t direction);
std::string dataTypeName(std::int32_t dataType);
std::string flagsText(std::int32_t flags);

}  // namespace semhost
