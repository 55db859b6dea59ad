#pragma once

#include <cstddef>
#include <cstdint>

namespace varne {

// The tester's report memory: the bytes the report request asks for, the report image.
inline constexpr std::uint16_t kReportMemoryAddress = 0xC000;
inline constexpr std::size_t kReportMemoryLength = 5120;

// The replies of a report download, as their payloads reach the session. The report reply is the
// report memory followed by its check byte; the handshake reply is eleven bytes beginning with a
// marker, its handshake value at byte 8.
inline constexpr std::size_t kReportReplyLength = kReportMemoryLength + 1;
inline constexpr std::size_t kHandshakeReplyLength = 11;
inline constexpr std::uint8_t kHandshakeReplyMarker = 0xAA;
inline constexpr std::size_t kHandshakeValueIndex = 8;

} // namespace varne
