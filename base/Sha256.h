#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace varne {

// SHA-256 (FIPS 180-4) of a byte buffer: what identifies a test by its bytes and a download by
// its payload. Plain code, so that the typed model below every report needs no library.
std::array<std::uint8_t, 32> Sha256(std::span<const std::uint8_t> bytes);

// The digest as 64 lowercase hexadecimal digits.
std::string Sha256Hex(std::span<const std::uint8_t> bytes);

} // namespace varne
