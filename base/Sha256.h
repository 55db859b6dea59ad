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

// SHA-256 of bytes given a piece at a time: the digest of what was added, as Sha256 of all of it
// at once, without holding it.
class Sha256Stream {
public:
    Sha256Stream();
    void add(std::span<const std::uint8_t> bytes);
    void add(const std::string& text);
    // The digest of everything added as 64 lowercase hexadecimal digits; the stream is then
    // done with.
    std::string hex();

private:
    std::array<std::uint32_t, 8> state_;
    std::array<std::uint8_t, 64> block_{};
    std::size_t held_ = 0;     // bytes of block_ in use
    std::uint64_t length_ = 0; // bytes added
};

} // namespace varne
