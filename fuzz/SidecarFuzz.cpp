// Any bytes as the .json sidecar beside a raw image: parsed from memory and read from a file.
// A sidecar is either read, with what it says, or ignored with a reason; what the archive
// writes from a record read back reads as the same record.

#include "FuzzSupport.h"
#include "base/BoundedFile.h"
#include "report/files/DownloadSidecar.h"

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace varne;
    using namespace varne::fuzz;
    static ScratchDirectory scratch("varne-sidecar-fuzz");
    const std::string text(reinterpret_cast<const char*>(data), size);

    std::string reason;
    const auto record = ParseSidecar(text, reason);
    VARNE_FUZZ_CHECK(record.has_value() == reason.empty());

    if (record) {
        // Written as the archive writes it, it reads back the same.
        const std::vector<std::uint8_t> payload(text.begin(), text.end());
        std::string again;
        const auto reread = ParseSidecar(SidecarText(*record, payload), again);
        VARNE_FUZZ_CHECK(reread.has_value());
        VARNE_FUZZ_CHECK(reread->handshakeValue == record->handshakeValue);
        VARNE_FUZZ_CHECK(reread->port == record->port);
        VARNE_FUZZ_CHECK(reread->localTime.isValid() == record->localTime.isValid());
        if (record->localTime.isValid()) {
            VARNE_FUZZ_CHECK(reread->localTime.toSecsSinceEpoch() ==
                             record->localTime.toSecsSinceEpoch());
        }
    }

    // From a file, the same verdict (within the sidecar's bound).
    const auto image = scratch.path() / "download.bin";
    {
        std::ofstream out(SidecarPath(image), std::ios::binary | std::ios::trunc);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }
    const SidecarReading reading = ReadSidecar(image);
    if (size > kSidecarFileBound) {
        VARNE_FUZZ_CHECK(reading.status == SidecarReading::Status::Ignored);
    } else {
        VARNE_FUZZ_CHECK(reading.read() == record.has_value());
        VARNE_FUZZ_CHECK(reading.read() || reading.reason == reason);
    }
    VARNE_FUZZ_CHECK(reading.read() || !reading.ignoredMessage().empty());
    return 0;
}
