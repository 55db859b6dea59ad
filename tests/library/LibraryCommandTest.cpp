/*
 * Gives LibraryCommandTest's helpers their bodies. saveDownload builds a made-up tester payload
 * with ReportImageBuilder, writes it to the test's directory, and writes a JSON sidecar next to it
 * that holds the download time. varne runs the program with the test's library, from that same
 * directory.
 */
#include "LibraryCommandTest.h"

#include "report/image/ReportImageBuilder.h"
#include "support/TestFiles.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace varne::test {

namespace {

// Slot i holds test n = first + i, so the same n gives the same entry in every download. This is
// how overlapping downloads come to share tests.
std::vector<std::uint8_t> madePayload(int first, int count) {
    ReportImageBuilder builder;
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        EntryFields fields;
        fields.year = 26;
        fields.month = 11;
        // For example, n = 25 gives day 2 and hour 1, so the test was done on 2 November at 01:10.
        // The uint8 casts hold while n / 24 stays small.
        fields.day = static_cast<std::uint8_t>(1 + n / 24);
        fields.hour = static_cast<std::uint8_t>(n % 24);
        fields.minute = 10;
        fields.testType = n % 2 == 0 ? 0 : 5;
        const auto slot = static_cast<std::size_t>(i);
        builder.entry(slot, fields).values(slot, static_cast<float>(n), 0.5f, 1.0f);
    }
    return builder.replyPayload();
}

} // namespace

QStringList nonEmptyLines(const QByteArray& text) {
    return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

QString LibraryCommandTest::saveDownload(const QString& name, int first, int count, int hour) {
    const auto payload = madePayload(first, count);
    writeFile(path(name), QByteArray(reinterpret_cast<const char*>(payload.data()),
                                     static_cast<qsizetype>(payload.size())));
    QJsonObject sidecar;
    sidecar["handshake"] = 7;
    sidecar["port"] = "/dev/ttyUSB0";
    // Hour 8 gives "2026-12-01T08:00:00+01:00", which export shows as 2026-12-01T07:00:00Z.
    sidecar["time"] = QStringLiteral("2026-12-01T%1:00:00+01:00").arg(hour, 2, 10, QChar('0'));
    QString json = name;
    // a.bin becomes a.json. replace changes every ".bin" in the name.
    json.replace(".bin", ".json");
    writeFile(path(json), QJsonDocument(sidecar).toJson());
    return name;
}

// The program runs in the test's directory, so relative names such as "a.bin" resolve there.
ProcessResult LibraryCommandTest::varne(const QString& command, const QStringList& arguments) {
    return runProgram(binaryPath("varne"),
                      QStringList{command, "--library", libraryUrl()} + arguments, dir_.path());
}

} // namespace varne::test
