#include "report/model/TestRecordDecoder.h"

#include "report/image/RecordTexts.h"
#include "report/image/ReportText.h"
#include "report/image/ResultFormatter.h"
#include "report/model/TestTimeText.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace varne {

namespace {

// How the bytes of a record were read; the first byte of its identity.
enum class Layout : std::uint8_t {
    Values = 0x01,        // the three values of the record
    SixPointCurve = 0x06, // the whole record as six curve points
    TenPointCurve = 0x0A, // the point count and the points it covers, record and extension
};

using layout::kPointBytes;
using layout::kRecordPoints;
// The three values of a record.
constexpr std::size_t kValueBytes = layout::kValueCount * layout::kValueBytes;

std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && text.front() == ' ') {
        text.remove_prefix(1);
    }
    while (!text.empty() && text.back() == ' ') {
        text.remove_suffix(1);
    }
    return text;
}

// "     I2: " -> "I2", "Harmonic coefficients:" -> "Harmonic coefficients".
std::string quantityName(std::string_view label) {
    label = trimBlanks(label);
    if (!label.empty() && label.back() == ':') {
        label.remove_suffix(1);
    }
    return std::string(trimBlanks(label));
}

// Collects what the formatter shows of one record.
class RecordValues final : public ResultValueSink {
public:
    explicit RecordValues(TestRecord& record) : record_(record) {}

    void names(std::string_view kind, std::string_view subkind) override {
        record_.kind = Utf8FromReportText(kind);
        record_.subkind = Utf8FromReportText(subkind);
    }
    void value(std::string_view label, double number, std::string_view unit) override {
        record_.quantities.push_back(
            Quantity{quantityName(Utf8FromReportText(label)), number, Utf8FromReportText(unit)});
    }
    void curve(const ExcitationCurve& points) override {
        record_.curve.assign(points.points.begin(),
                             points.points.begin() + static_cast<std::ptrdiff_t>(points.count));
        curve_ = points;
    }

    // The curve the formatter printed, if it printed one.
    const std::optional<ExcitationCurve>& printedCurve() const { return curve_; }

private:
    TestRecord& record_;
    std::optional<ExcitationCurve> curve_;
};

void append(std::vector<std::uint8_t>& out, std::span<const std::uint8_t> bytes) {
    out.insert(out.end(), bytes.begin(), bytes.end());
}

// The layout tag, the entry's date, time and codes (not its marker, which every present entry
// shares), then the record bytes the formatting read: the three values, or the curve points it
// printed with the point count that chose them. Never the entry's position.
std::vector<std::uint8_t> identityOf(const ReportImage& image, std::size_t index,
                                     const std::optional<ExcitationCurve>& curve) {
    constexpr std::size_t kEntryFieldBytes = layout::kEntrySize - 1;
    std::vector<std::uint8_t> identity;
    identity.reserve(1 + kEntryFieldBytes + 1 + ExcitationCurve::kMaxPoints * kPointBytes);
    const Layout layout = !curve                  ? Layout::Values
                          : curve->fromPointCount ? Layout::TenPointCurve
                                                  : Layout::SixPointCurve;
    identity.push_back(static_cast<std::uint8_t>(layout));
    append(identity, image.bytesAt(ReportImage::entryOffset(index) + 1, kEntryFieldBytes));

    const std::size_t record = ReportImage::recordOffset(index);
    switch (layout) {
    case Layout::Values:
        append(identity, image.bytesAt(record, kValueBytes));
        break;
    case Layout::SixPointCurve:
        append(identity, image.bytesAt(record, kRecordPoints * kPointBytes));
        break;
    case Layout::TenPointCurve: {
        identity.push_back(image.bytesAt(ReportImage::pointCountOffset(index), 1)[0]);
        // The three values are read whatever the count; the points beyond them as it says.
        const std::size_t inRecord = std::min(curve->count, kRecordPoints);
        append(identity, image.bytesAt(record, std::max(kValueBytes, inRecord * kPointBytes)));
        if (curve->count > kRecordPoints) {
            append(identity, image.bytesAt(ReportImage::extensionOffset(index),
                                           (curve->count - kRecordPoints) * kPointBytes));
        }
        break;
    }
    }
    return identity;
}

} // namespace

std::optional<TestTime> testTimeOf(const DirectoryEntry& e) {
    // The date text prints "20" and the year byte: only 0..99 read as a year.
    constexpr int kLastYearByte = 99;
    const TestTime t{2000 + e.year, e.month, e.day, e.hour, e.minute, e.second};
    return e.year <= kLastYearByte && IsRealTestTime(t) ? std::optional<TestTime>(t) : std::nullopt;
}

DecodedReport DecodeReport(const ReportImage& image, std::uint8_t handshakeValue) {
    // Each entry's record is made while the report's own texts of it are: one formatting pass
    // gives both.
    class Decoder final : public RecordTextsObserver {
    public:
        Decoder(const ReportImage& image, std::vector<TestRecord>& records)
            : image_(image), records_(records) {}

        ResultValueSink& beginEntry(std::size_t index, const DirectoryEntry& entry) override {
            TestRecord& record = records_.emplace_back();
            record.slot = index;
            record.type = entry.testType;
            record.subtype = entry.subType;
            record.option = entry.option;
            record.testedAt = testTimeOf(entry);
            values_.emplace(record);
            return *values_;
        }
        void endEntry(const std::string& heading, const std::string& date,
                      const std::string& result) override {
            TestRecord& record = records_.back();
            record.heading = Utf8FromReportText(heading);
            record.date = Utf8FromReportText(date);
            record.result = Utf8FromReportText(result);
            record.identityBytes = identityOf(image_, record.slot, values_->printedCurve());
            values_.reset();
        }

    private:
        const ReportImage& image_;
        std::vector<TestRecord>& records_;
        std::optional<RecordValues> values_;
    };

    DecodedReport decoded;
    Decoder decoder(image, decoded.records);
    collectRecordTexts(image, handshakeValue, decoded.texts, &decoder);
    return decoded;
}

std::optional<DecodedReport> DecodeReportImage(std::span<const std::uint8_t> payload,
                                               std::uint8_t handshakeValue) {
    const ReportImage image(payload);
    if (!image.isComplete()) {
        return std::nullopt;
    }
    return DecodeReport(image, handshakeValue);
}

std::vector<TestRecord> DecodeTestRecords(const ReportImage& image, std::uint8_t handshakeValue) {
    return DecodeReport(image, handshakeValue).records;
}

} // namespace varne
