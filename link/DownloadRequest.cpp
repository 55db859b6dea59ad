/*
 * Builds the two request records of a report download. They differ only in their command byte and
 * in the offset added to the closing check byte, and both ask for the report memory.
 */
#include "link/DownloadRequest.h"

#include "link/CheckByte.h"
#include "link/DownloadReplies.h"

#include <span>

namespace varne {

namespace {

RequestRecord requestRecord(std::uint8_t command, std::uint8_t checkByteOffset) {
    RequestRecord record{};
    record[0] = command;
    record[4] = static_cast<std::uint8_t>(kReportMemoryAddress >> 8);
    record[5] = static_cast<std::uint8_t>(kReportMemoryAddress & 0xFF);
    record[6] = static_cast<std::uint8_t>(kReportMemoryLength >> 8);
    record[7] = static_cast<std::uint8_t>(kReportMemoryLength & 0xFF);
    // Address and length are stored high byte first: 0xC000 gives bytes 4 and 5 of 0xC0 and 0x00,
    // and 5120 (0x1400) gives 0x14 and 0x00. Bytes not set stay zero, and every byte before the
    // last counts in the check byte.
    const auto body = std::span<const std::uint8_t>(record).first(kRequestRecordSize - 1);
    record[kRequestRecordSize - 1] = static_cast<std::uint8_t>(checkByte(body) + checkByteOffset);
    return record;
}

} // namespace

RequestRecord handshakeRequestRecord() {
    return requestRecord(kHandshakeCommand, 1);
}

RequestRecord reportRequestRecord() {
    return requestRecord(kReportCommand, 0);
}

} // namespace varne
