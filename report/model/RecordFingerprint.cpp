/*
 * Hashes a test's identity bytes into its fingerprint, and cuts the short ID as the leading digits
 * of that hash.
 */
#include "report/model/RecordFingerprint.h"

#include "base/Sha256.h"

namespace varne {

std::string RecordFingerprint(std::span<const std::uint8_t> identityBytes) {
    return Sha256Hex(identityBytes);
}

std::string ShortTestId(const std::string& fingerprint) {
    return fingerprint.substr(0, kShortTestIdLength);
}

} // namespace varne
