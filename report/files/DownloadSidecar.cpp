/*
 * Writes and reads the JSON sidecar that sits beside a raw download image. SidecarText builds the
 * object from a RawImageRecord and the payload. ParseSidecar checks the type of every present
 * field first, then the handshake range, the byte count and the time, and fills a record whose
 * absent fields keep their defaults. ReadSidecar finds the file through SidecarPath, reads it
 * within a size bound and sorts the outcome into absent, read or ignored.
 */
#include "report/files/DownloadSidecar.h"

#include "base/BoundedFile.h"
#include "base/Sha256.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>

namespace varne {

namespace fs = std::filesystem;

namespace {

bool isWholeNumber(const QJsonValue& value) {
    // Also rejects infinities: 3.0 passes, while 3.5 and inf do not.
    const double number = value.toDouble();
    return std::isfinite(number) && number == std::trunc(number);
}

// The reason a field present in the sidecar is of the wrong type, empty when it is fine.
std::string wrongType(const QJsonObject& json, const char* name, QJsonValue::Type wanted) {
    const QJsonValue value = json.value(QLatin1String(name));
    // An absent field is fine; a JSON null or a value of another kind is not.
    if (value.isUndefined() || value.type() == wanted) {
        return {};
    }
    return std::string("\"") + name + "\" is not " +
           (wanted == QJsonValue::String ? "a text" : "a number");
}

} // namespace

fs::path SidecarPath(const fs::path& imagePath) {
    fs::path sidecar = imagePath;
    // Swaps the last extension, or adds one where there is none: "dl.bin" and "dl" both give
    // "dl.json".
    sidecar.replace_extension(".json");
    return sidecar;
}

std::string IsoLocalTime(const QDateTime& localTime) {
    // A fixed offset equal to the value's own keeps both the instant and the clock time, and
    // carries that offset into the ISO text.
    return localTime.toOffsetFromUtc(localTime.offsetFromUtc()).toString(Qt::ISODate).toStdString();
}

std::string SidecarText(const RawImageRecord& record, std::span<const std::uint8_t> payload) {
    QJsonObject json;
    json["handshake"] = record.handshakeValue;
    json["port"] = QString::fromStdString(record.port);
    if (record.localTime.isValid()) { // an empty time would read back as an impossible one
        json["time"] = QString::fromStdString(IsoLocalTime(record.localTime));
    }
    json["bytes"] = static_cast<qint64>(payload.size());
    // A hash the writer already has is used as it is; only an empty one is computed from the
    // payload.
    json["sha256"] =
        QString::fromStdString(record.sha256.empty() ? Sha256Hex(payload) : record.sha256);
    return QJsonDocument(json).toJson(QJsonDocument::Indented).toStdString();
}

std::optional<RawImageRecord> ParseSidecar(std::string_view text, std::string& reason) {
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(
        QByteArray(text.data(), static_cast<qsizetype>(text.size())), &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        reason = "not JSON (" + parseError.errorString().toStdString() + " at byte " +
                 std::to_string(parseError.offset) + ")";
        return std::nullopt;
    }
    if (!document.isObject()) {
        reason = "not a JSON object";
        return std::nullopt;
    }
    const QJsonObject json = document.object();
    // All types are checked before any value, so a wrongly typed field is reported even when the
    // handshake is also out of range.
    for (const auto& [name, type] :
         {std::pair{"handshake", QJsonValue::Double}, std::pair{"time", QJsonValue::String},
          std::pair{"port", QJsonValue::String}, std::pair{"bytes", QJsonValue::Double},
          std::pair{"sha256", QJsonValue::String}}) {
        if (std::string problem = wrongType(json, name, type); !problem.empty()) {
            reason = std::move(problem);
            return std::nullopt;
        }
    }

    RawImageRecord record;
    const QJsonValue handshake = json.value("handshake");
    if (!handshake.isUndefined()) {
        if (!isWholeNumber(handshake) || handshake.toDouble() < -128 ||
            handshake.toDouble() > 255) {
            reason = "the handshake value " +
                     QString::number(handshake.toDouble(), 'g', 17).toStdString() +
                     " is not a whole number from -128 to 255";
            return std::nullopt;
        }
        // Masking keeps the byte: -1 becomes 255, -128 becomes 128, and 200 stays 200.
        record.handshakeValue =
            static_cast<std::uint8_t>(static_cast<int>(handshake.toDouble()) & 0xFF);
    }
    const QJsonValue bytes = json.value("bytes");
    // The count is only checked for its form; the record has no field for it.
    if (!bytes.isUndefined() && (!isWholeNumber(bytes) || bytes.toDouble() < 0)) {
        reason = "\"bytes\" is not a count of bytes";
        return std::nullopt;
    }
    const QJsonValue time = json.value("time");
    if (!time.isUndefined()) {
        record.localTime = QDateTime::fromString(time.toString(), Qt::ISODate);
        if (!record.localTime.isValid()) {
            reason =
                "the time \"" + time.toString().left(40).toStdString() + "\" is no possible time";
            return std::nullopt;
        }
        // A download's time is kept in whole seconds: a fraction given ("15:08,11" is 15:08
        // and 0.11 minutes) is dropped here, so that the time written again is this one.
        record.localTime = record.localTime.addMSecs(-record.localTime.time().msec());
    }
    // An absent port reads as an empty text.
    record.port = json.value("port").toString().toStdString();
    return record;
}

std::string SidecarReading::ignoredMessage() const {
    return path.string() + " is ignored: " + reason + "; the image is read as without it";
}

SidecarReading ReadSidecar(const fs::path& imagePath) {
    SidecarReading reading;
    reading.path = SidecarPath(imagePath);
    const FileReading file =
        ReadBoundedFile(reading.path, kSidecarFileBound, FileDemand::RegularFile);
    if (file.status == FileReadStatus::Missing) {
        return reading;
    }
    // A sidecar that is present but cannot be read or parsed is ignored. The status turns to Read
    // only when parsing succeeds; otherwise `reason` holds the file's or the parser's reason.
    reading.status = SidecarReading::Status::Ignored;
    if (!file.read()) {
        reading.reason = file.reason;
        return reading;
    }
    if (auto record = ParseSidecar(file.bytes, reading.reason)) {
        reading.status = SidecarReading::Status::Read;
        reading.record = std::move(*record);
    }
    return reading;
}

} // namespace varne
