/*
 * Makes test records and downloads from a number, so library tests can add hundreds of distinct
 * tests without any tester files. It also damages a closed SQLite file in place.
 */
#include "MadeTests.h"

#include <QFile>
#include <random>
#include <string>

namespace varne::test {

TestRecord madeTest(int n, std::size_t slot) {
    TestRecord r;
    r.slot = slot;
    r.type = static_cast<std::uint8_t>(n % 7);
    r.subtype = 2;
    r.option = 1;
    r.kind = n % 2 == 0 ? "Overcurrent" : "CT Excitation";
    r.subkind = "Pick Up";
    // For example, n = 30 gives day 1 + 30 / 24 % 28 = 2 and hour 30 % 24 = 6, which is 2 November
    // 2026, 06:05:09.
    r.testedAt = TestTime{2026, 11, 1 + n / 24 % 28, n % 24, 5, 9};
    r.heading = r.kind + "\nTest " + std::to_string(n);
    r.date = "Date: 2026-11-01";
    r.result = "Pick up: 1.5 A\nAngle: 30 \xC2\xB0";
    r.quantities = {{"Pick up", 1.5 + n, "A"}, {"Angle", 30, "\xC2\xB0"}};
    // Only the low 16 bits of n go into the identity, so identities stay distinct only for n below
    // 65536.
    r.identityBytes = {0xAA, static_cast<std::uint8_t>(n >> 8), static_cast<std::uint8_t>(n)};
    return r;
}

std::vector<TestRecord> madeTests(int first, int count) {
    std::vector<TestRecord> tests;
    for (int i = 0; i < count; ++i) {
        tests.push_back(madeTest(first + i, static_cast<std::size_t>(i)));
    }
    return tests;
}

library::DownloadInfo madeDownload(int n) {
    library::DownloadInfo d;
    d.time = QDateTime(QDate(2026, 12, 1), QTime(8, 0, 0), Qt::UTC).addSecs(3600 * n);
    d.port = "/dev/ttyUSB0";
    d.handshake = 7;
    d.byteCount = 5121;
    d.sha256 = "payload-" + std::to_string(n);
    d.rawPath = "/raw/" + std::to_string(n) + ".bin";
    return d;
}

bool overwritePagesWithNoise(const QString& file) {
    constexpr qint64 kPageSize = 4096;
    constexpr qint64 kKeptPages = 64;
    constexpr qint64 kStride = 3;
    QFile library(file);
    if (!library.open(QIODevice::ReadWrite)) {
        return false;
    }
    // Only whole pages are counted; a partial last page is left alone.
    const qint64 pages = library.size() / kPageSize;
    // Requires more than 256 pages so that noise lands well past the kept start of the file.
    if (pages <= 4 * kKeptPages) {
        return false;
    }
    // The fixed seed writes the same noise on every run, so a failure can be repeated.
    std::mt19937 noise(7);
    QByteArray bytes(kPageSize, '\0');
    // Overwrites pages 64, 67, 70 and so on, each with fresh noise.
    for (qint64 page = kKeptPages; page < pages; page += kStride) {
        for (char& byte : bytes) {
            byte = static_cast<char>(noise());
        }
        if (!library.seek(page * kPageSize) || library.write(bytes) != kPageSize) {
            return false;
        }
    }
    return true;
}

} // namespace varne::test
