// Time to turn a full report image (30 records of every kind) into the text report in memory.

#include "report/image/RecordTexts.h"
#include "report/image/ReportImage.h"
#include "report/image/ReportImageBuilder.h"
#include "report/image/TestCatalogue.h"
#include "report/text/TextReport.h"

#include <chrono>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Fills every one of the kEntryCount entries by cycling through the kinds table: entry i takes
// kinds[i % 18], so with 30 entries kinds 0..17 come once and kinds 0..11 a second time.
varne::ReportImageBuilder fullImage() {
    struct Kind {
        std::uint8_t testType, subType, option;
        float v1, v2, v3;
    };
    const std::vector<Kind> kinds{
        {0, 0, 0, 1.5f, 1.25f, 0.75f},
        {0, 1, 3, 10.0f, 20.0f, 30.0f},
        {2, 0, 0, 0.5f, 0, 0},
        {2, 3, 0, 212345.5f, 0, 0},
        {4, 1, 0, 1.234f, 0, 0},
        {5, 0, 0, 600.0f, 5.0f, 0},
        {5, 1, 0, 1000.0f, 0, 0},
        {5, 2, 0, 1234.4f, 1500.6f, 0},
        {5, 3, 0, 0, 0, 0},
        {8, 0, 0, 1.25f, 2.5f, 0.5f},
        {8, 1, 0, 0.25f, 0, 0},
        {8, 2, 0, 100.0f, 99.5f, 30.0f},
        {8, 3, 0, 15.0f, 0, 0},
        {8, 4, 1, 0.5f, 0.125f, 0.25f},
        {8, 5, 0, 1.0f, 0, 0},
        {10, 2, 0, 2.0f, 17.0f, 0.95f},
        {10, 3, 0, 2.0f, 24.0f, 0},
        {12, 0, 0, 0.5f, 0.125f, 0},
    };
    // Ten points, (0.01, 10) up to (0.1, 100), shared by every entry whose kind is an excitation
    // curve.
    std::vector<std::pair<float, float>> curve;
    for (int p = 1; p <= 10; ++p) {
        curve.emplace_back(0.01f * static_cast<float>(p), 10.0f * static_cast<float>(p));
    }
    varne::ReportImageBuilder builder;
    for (std::size_t i = 0; i < varne::ReportImage::kEntryCount; ++i) {
        const Kind& k = kinds[i % kinds.size()];
        // Only the last of these fields differs between entries, taking the entry's index.
        varne::EntryFields fields{23, 6, 15, 10, 30, static_cast<std::uint8_t>(i)};
        fields.testType = k.testType;
        fields.subType = k.subType;
        fields.option = k.option;
        builder.entry(i, fields);
        // Excitation-curve entries get the curve points instead of the three values, so the v1..v3
        // of their kinds are not used.
        if (varne::IsExcitationCurve(k.testType, k.subType)) {
            builder.curve(i, curve, 10);
        } else {
            builder.values(i, k.v1, k.v2, k.v3);
        }
    }
    return builder;
}

} // namespace

int main() {
    const varne::ReportImageBuilder builder = fullImage();
    // The image is built once, outside the timing, so the timed loop measures only collecting the
    // texts and composing the report.
    const std::vector<std::uint8_t> payload = builder.replyPayload();
    const varne::ReportImage image(payload);
    // Reused by every run; collectRecordTexts fills it afresh each time.
    varne::RecordTexts texts;

    constexpr int kWarmUp = 200;
    constexpr int kRuns = 5000;
    std::size_t bytes = 0;
    for (int run = 0; run < kWarmUp; ++run) {
        varne::collectRecordTexts(image, 7, texts);
        // The report sizes are summed and printed as a checksum, so every composed report's result
        // is used.
        bytes += varne::composeTextReport(texts).size();
    }
    const auto start = std::chrono::steady_clock::now();
    for (int run = 0; run < kRuns; ++run) {
        varne::collectRecordTexts(image, 7, texts);
        bytes += varne::composeTextReport(texts).size();
    }
    // Measured in microseconds, so dividing by kRuns gives microseconds per image.
    const std::chrono::duration<double, std::micro> elapsed =
        std::chrono::steady_clock::now() - start;

    // The report is composed once more here, outside the timing, only to print its size.
    std::printf("render_bench: %zu records, %zu bytes of text report\n", texts.m_nRecordCount,
                varne::composeTextReport(texts).size());
    std::printf("render_bench: %.1f us per image (%d runs, checksum %zu)\n",
                elapsed.count() / kRuns, kRuns, bytes);
    return 0;
}
