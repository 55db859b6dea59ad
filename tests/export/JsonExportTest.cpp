/*
 * Tests WriteJsonExport and ShortestNumber by reading the output back with Qt's JSON parser.
 * demoRecords decodes the demo report image and pairs each record with its RecordFingerprint and
 * two download times. parse expects the text to be one valid JSON array. The tests cover the value
 * of each field, the knee point of each curve, null for missing times and non-finite numbers,
 * escaping and UTF-8 repair, the assessment with its checks, and how numbers are formatted.
 */
#include "export/JsonExport.h"

#include "assessment/Assessment.h"
#include "base/Utf8.h"
#include "export/ExportText.h"
#include "report/image/ReportImage.h"
#include "report/model/RecordFingerprint.h"
#include "report/model/TestRecordDecoder.h"
#include "sim/DemoImage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

namespace varne {
namespace {

// Each record's fingerprint is computed from its identity bytes, and every record gets the same
// two download times.
std::vector<ExportedRecord> demoRecords() {
    const std::vector<std::uint8_t> image = demoReportImage();
    std::vector<ExportedRecord> out;
    for (TestRecord& r : DecodeTestRecords(ReportImage(image), 7)) {
        const std::string fingerprint = RecordFingerprint(r.identityBytes);
        out.push_back({std::move(r), fingerprint, {"2024-05-14T15:00:00", "2024-05-15T07:30:12"}});
    }
    return out;
}

// Non-fatal EXPECTs are used because a gtest ASSERT cannot be used in a function that returns a
// value. A failed parse yields an empty array, which the callers' size checks then report.
QJsonArray parse(const std::string& json) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(QByteArray::fromStdString(json), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    EXPECT_TRUE(document.isArray());
    return document.array();
}

std::string exported(const std::vector<ExportedRecord>& records) {
    std::ostringstream out;
    WriteJsonExport(out, records);
    return out.str();
}

std::string text(const QJsonValue& value) {
    return value.toString().toStdString();
}

TEST(JsonExport, DemoRecordsReadBackFieldByField) {
    const std::vector<ExportedRecord> records = demoRecords();
    const std::string json = exported(records);
    const QJsonArray array = parse(json);
    // 29 records, the same count the CSV export shows below its header.
    ASSERT_EQ(array.size(), 29);

    for (qsizetype k = 0; k < array.size(); ++k) {
        const QJsonObject o = array[k].toObject();
        const ExportedRecord& e = records[static_cast<std::size_t>(k)];
        SCOPED_TRACE(e.record.slot);
        // The 17 keys read below, plus knee_point, make up the 18.
        EXPECT_EQ(o.keys().size(), 18);
        EXPECT_EQ(o["assessment"].toObject(), (QJsonObject{{"verdict", "not assessed"},
                                                           {"assessed_at", QJsonValue::Null},
                                                           {"checks", QJsonArray()}}))
            << "a test never assessed";
        EXPECT_EQ(text(o["fingerprint"]), e.fingerprint);
        EXPECT_EQ(text(o["id"]), e.fingerprint.substr(0, 10));
        EXPECT_TRUE(o["asset"].isNull()) << "a test of no asset";
        EXPECT_EQ(o["notes"].toArray(), QJsonArray());
        EXPECT_EQ(o["type"].toInt(), e.record.type);
        EXPECT_EQ(o["subtype"].toInt(), e.record.subtype);
        EXPECT_EQ(o["option"].toInt(), e.record.option);
        EXPECT_EQ(text(o["kind"]), e.record.kind);
        EXPECT_EQ(text(o["subkind"]), e.record.subkind);
        EXPECT_EQ(text(o["heading"]), e.record.heading);
        EXPECT_EQ(text(o["date"]), e.record.date);
        EXPECT_EQ(text(o["result"]), e.record.result);
        // The tester's local time of the date text, as ISO 8601 without a zone.
        std::string iso = e.record.date;
        // The date text has its one blank at index 10, between day and time; putting a 'T' there
        // gives the expected tested_at.
        iso[10] = 'T';
        EXPECT_EQ(text(o["tested_at"]), iso);

        const QJsonArray quantities = o["quantities"].toArray();
        ASSERT_EQ(static_cast<std::size_t>(quantities.size()), e.record.quantities.size());
        for (qsizetype q = 0; q < quantities.size(); ++q) {
            const Quantity& want = e.record.quantities[static_cast<std::size_t>(q)];
            const QJsonObject got = quantities[q].toObject();
            EXPECT_EQ(text(got["name"]), want.name);
            EXPECT_EQ(text(got["unit"]), want.unit);
            // Enough digits to give back the stored single-precision value, or the double.
            const double value = got["value"].toDouble();
            // A value stored as a float may be written with the float's shortest digits, which
            // read back as a different double. Comparing after narrowing to float accepts that.
            EXPECT_TRUE(value == want.value ||
                        static_cast<float>(value) == static_cast<float>(want.value))
                << want.name << " " << value;
        }
        const QJsonArray curve = o["curve"].toArray();
        ASSERT_EQ(static_cast<std::size_t>(curve.size()), e.record.curve.size());
        for (qsizetype p = 0; p < curve.size(); ++p) {
            const CurvePoint& want = e.record.curve[static_cast<std::size_t>(p)];
            // Curve points are floats, so both sides are compared as float.
            EXPECT_EQ(static_cast<float>(curve[p]["current_a"].toDouble()), want.current);
            EXPECT_EQ(static_cast<float>(curve[p]["voltage_v"].toDouble()), want.voltage);
        }
        EXPECT_EQ(o["downloads"].toArray(),
                  (QJsonArray{"2024-05-14T15:00:00", "2024-05-15T07:30:12"}));
    }

    // A few records as a person reads them in the file.
    EXPECT_NE(json.find(R"("quantities":[{"name":"Pick up","value":1.002,"unit":"A"},)"),
              std::string::npos);
    EXPECT_NE(json.find("{\"name\":\"Delta Angl\",\"value\":9.8,\"unit\":\"\u00B0\"}"),
              std::string::npos);
    EXPECT_NE(json.find(R"("curve":[{"current_a":0.005,"voltage_v":20.1},)"), std::string::npos);
    // The result keeps its line breaks as \n escapes, the trailing one included.
    EXPECT_NE(json.find(R"("result":"Time:  0.305s\nPulse:  0.102s\nAccTrip:  0.041s\n")"),
              std::string::npos);
    // Record 26 has no quantities, and its curve is still written as an empty array rather than
    // null.
    const QJsonObject shot = array[26].toObject();
    EXPECT_EQ(text(shot["subkind"]), "Shot");
    EXPECT_TRUE(shot["quantities"].toArray().isEmpty());
    EXPECT_TRUE(shot["curve"].isArray());
    EXPECT_TRUE(shot["curve"].toArray().isEmpty());
}

// knee_point is present on every record: null where the curve is empty, an object on the one demo
// record that has a curve.
TEST(JsonExport, EachCurveCarriesItsKneePointAndEveryOtherRecordNull) {
    const QJsonArray array = parse(exported(demoRecords()));
    int curves = 0;
    for (const QJsonValue& value : array) {
        const QJsonObject o = value.toObject();
        ASSERT_TRUE(o.contains("knee_point"));
        if (o["curve"].toArray().isEmpty()) {
            EXPECT_TRUE(o["knee_point"].isNull()) << text(o["subkind"]);
            continue;
        }
        ++curves;
        EXPECT_NEAR(o["knee_point"]["voltage_v"].toDouble(), 138.444, 0.001);
        EXPECT_NEAR(o["knee_point"]["current_a"].toDouble(), 0.062229, 0.000001);
    }
    EXPECT_EQ(curves, 1);

    // A curve past its knee from its first point, or unusable, has none.
    TestRecord r;
    // The first curve is past its knee from its first point; the second has a NaN current. Both
    // must give a null knee point.
    r.curve = {{0.001F, 10}, {0.1F, 20}, {1, 30}};
    EXPECT_TRUE(
        parse(exported({ExportedRecord{r, "ab", {}}}))[0].toObject()["knee_point"].isNull());
    r.curve = {{0, 0}, {std::numeric_limits<float>::quiet_NaN(), 20}};
    EXPECT_TRUE(
        parse(exported({ExportedRecord{r, "ab", {}}}))[0].toObject()["knee_point"].isNull());
}

// Month 18 and day 00 make no time, so tested_at is null while the date text is kept as it is.
TEST(JsonExport, NullForNoTimeAndForValuesNoNumberHolds) {
    TestRecord r;
    r.kind = "Advanced";
    r.subkind = "Harmonic";
    r.date = "2024-18-00 08:00:00";
    // NaN and both infinities become null, while -0.0 stays a number that compares equal to 0.
    r.quantities = {{"nan", std::numeric_limits<double>::quiet_NaN(), "%"},
                    {"inf", std::numeric_limits<double>::infinity(), ""},
                    {"-inf", -std::numeric_limits<double>::infinity(), ""},
                    {"zero", -0.0, ""}};
    // A NaN current nulls only that field; the point's voltage is still written.
    r.curve = {CurvePoint{std::numeric_limits<float>::quiet_NaN(), 1.5F}};
    const std::string json = exported({ExportedRecord{r, "ab", {}}});
    const QJsonObject o = parse(json)[0].toObject();
    EXPECT_TRUE(o["tested_at"].isNull());
    EXPECT_EQ(text(o["date"]), "2024-18-00 08:00:00");
    const QJsonArray q = o["quantities"].toArray();
    EXPECT_TRUE(q[0]["value"].isNull());
    EXPECT_TRUE(q[1]["value"].isNull());
    EXPECT_TRUE(q[2]["value"].isNull());
    EXPECT_EQ(q[3]["value"].toDouble(), 0.0);
    EXPECT_TRUE(o["curve"][0]["current_a"].isNull());
    EXPECT_EQ(o["curve"][0]["voltage_v"].toDouble(), 1.5);
    EXPECT_TRUE(o["downloads"].toArray().isEmpty());
}

TEST(JsonExport, EmptyExportIsAnEmptyArray) {
    // The exact text matters: an empty array followed by a newline.
    EXPECT_EQ(exported({}), "[]\n");
    EXPECT_TRUE(parse(exported({})).isEmpty());
}

TEST(JsonExport, EscapesControlCharactersAndWritesValidUtf8) {
    std::string controls;
    // Covers bytes 1 to 31; NUL goes in through the next case, whose string is built with an
    // explicit length of 10 to keep the embedded zero.
    for (char c = 1; c < 0x20; ++c) {
        controls += c;
    }
    struct Case {
        std::string in;
        std::string out; // as the parser reads it back
    };
    // Invalid bytes are each replaced by U+FFFD: two lone bytes give two, FF and the overlong C0
    // 80 give three, an encoded surrogate gives three, and a cut sequence gives two. DEL and
    // U+2028 pass unchanged.
    const std::vector<Case> cases{
        {"quote \" and backslash \\", "quote \" and backslash \\"},
        {controls + "\x7F", controls + "\x7F"},
        {std::string("nul\0inside", 10), std::string("nul\0inside", 10)},
        {"deg \u00B0 euro \u20AC clef \U0001D11E", "deg \u00B0 euro \u20AC clef \U0001D11E"},
        {"lone \xA1\xE3 bytes", "lone \uFFFD\uFFFD bytes"},
        {"\xFF\xC0\x80 overlong", "\uFFFD\uFFFD\uFFFD overlong"},
        {"surrogate \xED\xA0\x80", "surrogate \uFFFD\uFFFD\uFFFD"},
        {"cut \xE2\x82", "cut \uFFFD\uFFFD"},
        {"line\u2028separator", "line\u2028separator"},
    };
    for (const Case& c : cases) {
        TestRecord r;
        r.heading = c.in;
        r.quantities = {{c.in, 1.0, c.in}};
        // The same text goes into the record, the fingerprint, one download, the asset and every
        // field of one note, so each string field is escaped and repaired.
        const std::string json =
            exported({ExportedRecord{r, c.in, {c.in}, c.in, {{c.in, c.in, c.in}}}});
        for (const char byte : json) {
            // Every control byte has to be escaped; the only raw byte below 0x20 allowed is the
            // newline the writer puts between parts of the text.
            EXPECT_TRUE(static_cast<unsigned char>(byte) >= 0x20 || byte == '\n') << c.out;
        }
        // Running the output through ValidUtf8 must change nothing, so the writer has already
        // replaced every invalid byte.
        EXPECT_EQ(ValidUtf8(json), json);
        const QJsonObject o = parse(json)[0].toObject();
        const QByteArray want = QByteArray::fromStdString(c.out);
        EXPECT_EQ(o["heading"].toString().toUtf8(), want);
        EXPECT_EQ(o["fingerprint"].toString().toUtf8(), want);
        EXPECT_EQ(o["quantities"][0]["name"].toString().toUtf8(), want);
        EXPECT_EQ(o["quantities"][0]["unit"].toString().toUtf8(), want);
        EXPECT_EQ(o["downloads"][0].toString().toUtf8(), want);
        EXPECT_EQ(o["asset"].toString().toUtf8(), want);
        for (const char* key : {"time", "user", "text"}) {
            EXPECT_EQ(o["notes"][0][key].toString().toUtf8(), want) << key;
        }
    }
}

TEST(JsonExport, AnAssessmentCarriesItsVerdictTimeAndEachCheckWithItsRule) {
    std::vector<ExportedRecord> records = demoRecords();
    ExportedRecord& pickUp = records.at(0); // Pick up 1.002 A, Drop off 0.953 A, Ratio 0.951
    const auto rule = [](assessment::ExpectationText text) {
        return *assessment::MakeExpectation(text);
    };
    // The ExpectationText fields hold the test, the quantity, the nominal, the tolerance, the
    // minimum and the maximum. The tolerance "5%,0.03A" becomes the larger of 0.05 A and 0.03 A, a
    // band of 0.95..1.05 that 1.002 passes. The ratio 0.951 is below the minimum 0.96. The record
    // has no Trip Time.
    const std::vector<assessment::Expectation> rules{
        rule({"pick up", "Pick up", "1.0A", "5%,0.03A", {}, {}}),
        rule({"pick up", "Ratio", {}, {}, "0.96", {}}),
        rule({"pick up", "Trip Time", {}, {}, {}, "40ms"}),
    };
    const auto assessed = assessment::AssessTest(pickUp.record, rules);
    pickUp.assessment = {assessed.verdict, "2026-12-10T13:45:00Z", assessed.checks};

    const QJsonObject a = parse(exported(records))[0].toObject()["assessment"].toObject();
    // One failed check makes the whole verdict fail.
    EXPECT_EQ(a["verdict"], "fail");
    EXPECT_EQ(a["assessed_at"], "2026-12-10T13:45:00Z");
    const QJsonArray checks = a["checks"].toArray();
    ASSERT_EQ(checks.size(), 3);
    // Every check carries all 11 keys, with null for the ones that do not apply to its rule.
    const QStringList keys{"quantity", "unit", "measured", "nominal", "tolerance", "low",
                           "high",     "min",  "max",      "verdict", "reason"};
    for (const QJsonValue& check : checks) {
        QStringList found = check.toObject().keys();
        QStringList wanted = keys;
        found.sort();
        wanted.sort();
        EXPECT_EQ(found, wanted);
    }
    const QJsonObject nominal = checks[0].toObject();
    EXPECT_EQ(nominal["quantity"], "Pick up");
    EXPECT_EQ(nominal["unit"], "A");
    // The measured value is compared as float, since the record holds it at single precision.
    EXPECT_EQ(static_cast<float>(nominal["measured"].toDouble()),
              static_cast<float>(pickUp.record.quantities.at(0).value))
        << "single precision, as the tester measured it";
    EXPECT_EQ(nominal["nominal"].toDouble(), 1.0);
    EXPECT_EQ(nominal["tolerance"].toDouble(), 0.05) << "the larger of 5 % and 0.03 A";
    EXPECT_EQ(nominal["low"].toDouble(), 0.95);
    EXPECT_EQ(nominal["high"].toDouble(), 1.05);
    EXPECT_TRUE(nominal["min"].isNull());
    EXPECT_TRUE(nominal["max"].isNull());
    EXPECT_EQ(nominal["verdict"], "pass");
    EXPECT_TRUE(nominal["reason"].isNull());
    const QJsonObject minimum = checks[1].toObject();
    EXPECT_EQ(minimum["unit"], "") << "a ratio has no unit";
    EXPECT_TRUE(minimum["nominal"].isNull());
    EXPECT_EQ(minimum["min"].toDouble(), 0.96);
    EXPECT_EQ(minimum["verdict"], "fail");
    // The reason gives the limit with three decimals.
    EXPECT_EQ(minimum["reason"], "below the minimum 0.960");
    const QJsonObject missing = checks[2].toObject();
    EXPECT_EQ(missing["quantity"], "Trip Time");
    EXPECT_TRUE(missing["measured"].isNull());
    // With no measurement there is no unit to convert the 40 ms limit into, so max stays null and
    // a reason text is given.
    EXPECT_TRUE(missing["max"].isNull()) << "no unit to put the rule in";
    EXPECT_EQ(missing["verdict"], "not assessed");
    EXPECT_FALSE(missing["reason"].toString().isEmpty());
}

TEST(JsonExport, NumbersInTheCConventionsWithTheFewestDigitsThatReadBack) {
    struct Case {
        double value;
        const char* text;
    };
    // A double holding a float value is written with the float's shortest digits, as with 1.002F.
    // The product of two floats is no float and needs 17 digits. Exponents carry a sign and at
    // least two digits, and -0 keeps its sign.
    const std::vector<Case> cases{
        {static_cast<double>(1.002F), "1.002"},
        {static_cast<double>(0.0185F), "0.0185"},
        {static_cast<double>(-44.2F), "-44.2"},
        {12.5, "12.5"},
        {999999.0, "999999"},
        {0.0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {static_cast<double>(0.952F) * static_cast<double>(1.004F), "0.9558079729957569"},
        {static_cast<double>(std::numeric_limits<float>::max()), "3.4028235e+38"},
        {static_cast<double>(std::numeric_limits<float>::denorm_min()), "1e-45"},
        {1e300, "1e+300"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ShortestNumber(c.value), c.text);
    }
}

} // namespace
} // namespace varne
