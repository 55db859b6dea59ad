/*
 * Reads the --handshake text into one byte, accepting -128 up to 255.
 */
#include "cli/HandshakeOption.h"

namespace varne::cli {

std::optional<std::uint8_t> ParseHandshake(const QString& text) {
    bool ok = false;
    const int value = text.toInt(&ok, 0);
    if (!ok || value < -128 || value > 255) {
        return std::nullopt;
    }
    // The conversion to uint8_t wraps modulo 256, so "-1" gives 255, "-128" gives 128 and "0x80"
    // gives 128.
    return static_cast<std::uint8_t>(value);
}

} // namespace varne::cli
