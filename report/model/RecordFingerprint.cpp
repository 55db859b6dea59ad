#include "report/model/RecordFingerprint.h"

#include "base/Sha256.h"

namespace varne {

std::string RecordFingerprint(std::span<const std::uint8_t> identityBytes) {
    return Sha256Hex(identityBytes);
}

} // namespace varne
