#pragma once

#include <cstddef>

// The names of the temporary files that a save writes beside the file it replaces before renaming
// them over it: a library apart from the file store, so that semhost can write by the same policy.
namespace vornel {

// Temporary file names: kTemporaryPrefix, kTemporaryRandomLength characters from 32 kinds
// (digits and lower-case letters, so that names differing only in case never meet) and ".tmp",
// kTemporaryNameLength characters in all: far below any file system's limit of one name, and
// not a name a user would give a file.
inline constexpr char kTemporaryPrefix[] = ".vornel2-";
inline constexpr std::size_t kTemporaryRandomLength = 12;
inline constexpr std::size_t kTemporaryNameLength =
    sizeof kTemporaryPrefix - 1 + kTemporaryRandomLength + 4;
// How many temporary names a save tries when the one it picked is taken.
inline constexpr int kNameAttempts = 16;

// Writes the temporary name that `random` (kTemporaryRandomLength bytes) selects into `name`
// (kTemporaryNameLength + 1 bytes, zero-terminated). Each byte selects one character by its low
// five bits.
void spellTemporaryName(const unsigned char* random, char* name) noexcept;

}  // namespace vornel
