#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>

#include "host/common/user_error.h"

namespace semhost {

// Sizes computed from what users and files give (lengths, channels, block sizes) are checked
// here, so that no product wraps around on either width.

// The product, or nothing when it passes 64 bits.
inline std::optional<std::uint64_t> checkedProduct(std::initializer_list<std::uint64_t> factors) {
  std::uint64_t product = 1;
  for (std::uint64_t factor : factors) {
    if (__builtin_mul_overflow(product, factor, &product)) return std::nullopt;
  }
  return product;
}

// The sum, or nothing when it passes 64 bits.
inline std::optional<std::uint64_t> checkedSum(std::uint64_t a, std::uint64_t b) {
  std::uint64_t sum = 0;
  if (__builtin_add_overflow(a, b, &sum)) return std::nullopt;
  return sum;
}

// The product as a size of this build's memory. Throws UserError naming `what` when it does not
// fit (a 32-bit build has 32-bit sizes).
inline std::size_t memorySize(std::initializer_list<std::uint64_t> factors,
                              const std::string& what) {
  const auto product = checkedProduct(factors);
  std::size_t size = 0;
  if (!product || __builtin_add_overflow(*product, std::size_t{0}, &size)) {
    throw UserError(what + " does not fit this build's memory");
  }
  return size;
}

}  // namespace semhost
