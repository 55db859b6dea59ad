#include "RecordsWindowFixture.h"

#include "report/image/ReportImageBuilder.h"
#include "support/TestFiles.h"

#include <QApplication>
#include <QClipboard>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace varne::test {

// A download of tests first .. first + count - 1 of a made-up tester: test n is a Pick Up test
// (n % 3 == 0), a CT ratio test (1) or an excitation curve (2), done n hours after
// 1 November 2026, 00:20, with values of its own.
std::vector<std::uint8_t> madeDownload(int first, int count) {
    ReportImageBuilder builder;
    for (int i = 0; i < count; ++i) {
        const int n = first + i;
        EntryFields fields;
        fields.year = 26;
        fields.month = 11;
        fields.day = static_cast<std::uint8_t>(1 + n / 24);
        fields.hour = static_cast<std::uint8_t>(n % 24);
        fields.minute = 20;
        fields.testType = n % 3 == 0 ? 0 : 5;
        fields.subType = n % 3 == 2 ? 3 : 0;
        const auto slot = static_cast<std::size_t>(i);
        builder.entry(slot, fields).values(slot, 1.0f + static_cast<float>(n) * 0.25f, 0.5f, 1.0f);
        if (n % 3 == 2) {
            std::vector<std::pair<float, float>> curve;
            for (int p = 1; p <= 10; ++p) {
                curve.emplace_back(0.002f * static_cast<float>(p * p),
                                   30.0f * std::sqrt(static_cast<float>(p)) +
                                       static_cast<float>(n));
            }
            builder.curve(slot, curve, 10);
        }
    }
    return builder.replyPayload();
}

QStringList lines(const QByteArray& text) {
    return QString::fromUtf8(text).split('\n', Qt::SkipEmptyParts);
}

// Waits, the window's events running, until `done` or `ms` have passed.
bool waitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > ms) {
            return false;
        }
        QTest::qWait(50);
    }
    return true;
}

// The rows shown, each as `varne history` prints a test, through the window's Copy.
QStringList copiedRowsOf(records::RecordsWindow& window) {
    window.action("selectAll")->trigger();
    window.action("copy")->trigger();
    return QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
}

void RecordsWindowFixture::openWindow() {
    ASSERT_TRUE(window_.openLibrary(libraryUrl())) << window_.messageBar().text().toStdString();
    window_.show();
    window_.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    // The application takes the keyboard's modifiers from the last key event: a key typed with
    // Ctrl by an earlier test would leave it held, and a row selected here would add to the
    // selection instead of replacing it.
    QTest::keyRelease(&window_, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::processEvents();
}

QString RecordsWindowFixture::saveDownload(const QString& name, int first, int count, int hour) {
    const auto payload = madeDownload(first, count);
    writeFile(path(name), QByteArray(reinterpret_cast<const char*>(payload.data()),
                                     static_cast<qsizetype>(payload.size())));
    QJsonObject sidecar;
    sidecar["handshake"] = 7;
    sidecar["port"] = "/dev/ttyUSB0";
    sidecar["time"] = QStringLiteral("2026-12-01T%1:00:00+01:00").arg(hour, 2, 10, QChar('0'));
    QString json = name;
    json.replace(".bin", ".json");
    writeFile(path(json), QJsonDocument(sidecar).toJson());
    return path(name);
}

ProcessResult RecordsWindowFixture::varne(const QString& command, const QStringList& arguments) {
    return varneOn(libraryUrl(), command, arguments);
}

ProcessResult RecordsWindowFixture::varneOn(const QString& library, const QString& command,
                                            const QStringList& arguments) {
    return runProgram(binaryPath("varne"), QStringList{command, "--library", library} + arguments,
                      dir_.path());
}

void RecordsWindowFixture::openFilled() {
    ASSERT_EQ(varne("import", {saveDownload("a.bin", 0, 30, 8), saveDownload("b.bin", 20, 30, 9)})
                  .exitCode,
              0);
    ASSERT_EQ(varne("asset", {"add", "Plant A/CT 1", "--kind", "ct"}).exitCode, 0);
    ASSERT_EQ(
        varne("assign", {"Plant A/CT 1", "--kind", "CT Test", "--since", "2026-11-02"}).exitCode,
        0);
    openWindow();
}

} // namespace varne::test
