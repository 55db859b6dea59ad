#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace varne::cli {

// The handshake byte of --handshake N, as the tester sends it (0..255) or as the signed number it
// stands for (-128..-1); decimal, or hexadecimal with 0x. Nothing for any other text.
std::optional<std::uint8_t> ParseHandshake(const QString& text);

} // namespace varne::cli
