#include "library/SavedDownload.h"

#include "base/Sha256.h"
#include "report/files/RawImageArchive.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>

namespace varne::library {

DownloadInfo DescribeDownload(const std::string& sha256, std::uint64_t byteCount,
                              const QDateTime& time, const std::string& port,
                              std::uint8_t handshake, const std::string& rawPath) {
    DownloadInfo info;
    // The sidecar keeps whole seconds: so does the download's identity.
    info.time = time.addMSecs(-time.time().msec());
    info.port = port;
    info.handshake = handshake;
    info.byteCount = byteCount;
    info.sha256 = sha256;
    info.rawPath = rawPath;
    return info;
}

std::optional<SavedDownload> ReadSavedDownload(const std::filesystem::path& file,
                                               std::optional<std::uint8_t> handshake,
                                               std::string& error) {
    const QString path = QString::fromStdString(file.string());
    QFile image(path);
    if (!image.open(QIODevice::ReadOnly)) {
        error = "cannot read " + file.string() + ": " + image.errorString().toStdString();
        return std::nullopt;
    }
    const QByteArray bytes = image.readAll();
    if (image.error() != QFileDevice::NoError) {
        error = "cannot read " + file.string() + ": " + image.errorString().toStdString();
        return std::nullopt;
    }

    QDateTime time = QFileInfo(image).lastModified();
    std::string port;
    std::uint8_t recordedHandshake = 7;
    QFile sidecar(QString::fromStdString(RawImageArchive::sidecarPath(file).string()));
    if (sidecar.open(QIODevice::ReadOnly)) {
        const QJsonObject json = QJsonDocument::fromJson(sidecar.read(64 * 1024)).object();
        const QDateTime recorded =
            QDateTime::fromString(json.value("time").toString(), Qt::ISODate);
        if (recorded.isValid()) {
            time = recorded;
            port = json.value("port").toString().toStdString();
            recordedHandshake = RawImageArchive::handshakeFromSidecar(file).value_or(7);
        }
    }

    SavedDownload saved;
    saved.payload.assign(bytes.begin(), bytes.end());
    saved.info = DescribeDownload(Sha256Hex(saved.payload), saved.payload.size(), time, port,
                                  handshake.value_or(recordedHandshake),
                                  std::filesystem::absolute(file).string());
    return saved;
}

} // namespace varne::library
