#include "base/Sha256.h"

#include <QByteArrayView>
#include <QCryptographicHash>
#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

namespace varne {
namespace {

std::span<const std::uint8_t> bytesOf(const std::string& text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// The examples of FIPS 180-4 and the long message of its test vectors.
TEST(Sha256Test, PublishedVectors) {
    struct Case {
        std::string message;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1'000'000, 'a'),
         "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Sha256Hex(bytesOf(c.message)), c.digest) << c.message.size() << " bytes";
    }
}

// Every length around the block and padding boundaries agrees with Qt's digest.
TEST(Sha256Test, AgreesWithQtAtEveryLengthUpToThreeBlocks) {
    std::mt19937 random(7);
    for (std::size_t length = 0; length <= 3 * 64 + 1; ++length) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        const QByteArray qt =
            QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(length)),
                                     QCryptographicHash::Sha256)
                .toHex();
        EXPECT_EQ(Sha256Hex(bytes), qt.toStdString()) << length << " bytes";
    }
}

// Bytes added a piece at a time, in pieces of every size that straddles a block or not, give the
// digest of all of them at once.
TEST(Sha256Test, AStreamInPiecesAgreesWithTheWholeDigest) {
    std::mt19937 random(11);
    for (const std::size_t length : {std::size_t{0}, std::size_t{55}, std::size_t{56},
                                     std::size_t{64}, std::size_t{200}, std::size_t{1000}}) {
        std::vector<std::uint8_t> bytes(length);
        for (auto& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        for (const std::size_t piece : {1, 7, 63, 64, 65, 130}) {
            Sha256Stream stream;
            for (std::size_t at = 0; at < length; at += piece) {
                stream.add(std::span(bytes).subspan(at, std::min(piece, length - at)));
            }
            EXPECT_EQ(stream.hex(), Sha256Hex(bytes)) << length << " bytes in " << piece;
        }
    }
}

} // namespace
} // namespace varne
