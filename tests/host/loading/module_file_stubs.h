#pragma once

// Module files made of headers only, for tests that read module files without loading them.

#include <cstdint>
#include <cstring>
#include <vector>

using Bytes = std::vector<unsigned char>;

inline void put(Bytes& b, std::size_t at, std::uint64_t value, int width) {
  if (b.size() < at + width) b.resize(at + width);
  for (int i = 0; i < width; ++i) b[at + i] = static_cast<unsigned char>(value >> (8 * i));
}

// An ELF shared object of the given class and machine, with one loaded segment of `segment`
// bytes at byte 0x1000; the file itself is `size` bytes.
inline Bytes elf(bool wide, std::uint16_t machine, std::uint64_t segment, std::size_t size) {
  Bytes b(size);
  std::memcpy(b.data(),
              "\x7F"
              "ELF",
              4);
  b[4] = wide ? 2 : 1;
  b[5] = 1;
  b[6] = 1;
  put(b, 16, 3, 2);  // a shared object
  put(b, 18, machine, 2);
  const std::size_t phoff = wide ? 64 : 52;
  put(b, wide ? 32 : 28, phoff, wide ? 8 : 4);
  put(b, wide ? 54 : 42, wide ? 56 : 32, 2);
  put(b, wide ? 56 : 44, 1, 2);
  put(b, phoff, 1, 4);  // PT_LOAD
  put(b, phoff + (wide ? 8 : 4), 0x1000, wide ? 8 : 4);
  put(b, phoff + (wide ? 32 : 16), segment, wide ? 8 : 4);
  b.resize(size);
  return b;
}

// A PE DLL (PE32 or PE32+) with one section of `raw` bytes at byte 0x400.
inline Bytes pe(bool wide, std::uint16_t machine, std::uint32_t raw, std::size_t size) {
  Bytes b(size);
  b[0] = 'M';
  b[1] = 'Z';
  put(b, 0x3C, 0x80, 4);
  std::memcpy(b.data() + 0x80, "PE\0\0", 4);
  put(b, 0x84, machine, 2);
  put(b, 0x86, 1, 2);                 // one section
  put(b, 0x94, wide ? 240 : 224, 2);  // optional header size
  put(b, 0x96, 0x2102, 2);            // a DLL
  put(b, 0x98, wide ? 0x20B : 0x10B, 2);
  const std::size_t section = 0x98 + (wide ? 240 : 224);
  put(b, section + 16, raw, 4);
  put(b, section + 20, 0x400, 4);
  b.resize(size);
  return b;
}
