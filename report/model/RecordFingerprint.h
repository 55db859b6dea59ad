#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace varne {

// The fingerprint of a test: lowercase hexadecimal SHA-256 of its identity bytes
// (TestRecord::identityBytes). The same test in any download has the same fingerprint.
std::string RecordFingerprint(std::span<const std::uint8_t> identityBytes);

// The short ID of a test, by which people name it: the first 10 hex digits of its fingerprint.
inline constexpr std::size_t kShortTestIdLength = 10;
std::string ShortTestId(const std::string& fingerprint);

} // namespace varne
