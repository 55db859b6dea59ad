#include "pdf/PdfReportDocument.h"

#include "assessment/CheckLine.h"
#include "base/ProgramVersion.h"
#include "export/ExportText.h"
#include "export/ReportNumber.h"
#include "pdf/CurvePlot.h"
#include "pdf/DriftPlot.h"
#include "pdf/PdfFonts.h"
#include "report/image/TestCatalogue.h"
#include "report/model/KneePoint.h"

#include <QBuffer>
#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QStringList>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <unordered_map>
#include <vector>

namespace varne {

namespace {

// Qt's PDF user space at this resolution; everything below is placed in its units.
constexpr int kResolution = kReportResolution;
constexpr double kPt = kResolution / 72.0;
constexpr double mm(double millimetres) {
    return millimetres * kResolution / 25.4;
}

const QString kTitle = QStringLiteral("Varne Series Relay Tester Test Report");

const QColor kInk(0x1A, 0x1A, 0x1A);
const QColor kMuted(0x5F, 0x66, 0x6D);
const QColor kRule(0xC8, 0xCD, 0xD3);
const QColor kHeaderFill(0xE6, 0xEB, 0xF1);
const QColor kStripeFill(0xF6, 0xF8, 0xFA);

// A4 portrait, the binding margin on the left.
constexpr double kPageWidth = mm(210);
constexpr double kPageHeight = mm(297);
constexpr double kLeft = mm(25);
constexpr double kRight = kPageWidth - mm(15);
constexpr double kTop = mm(15);
constexpr double kBottom = kPageHeight - mm(14);
constexpr double kFooterHeight = 20 * kPt;

// Table columns: number, heading, date, result lines.
constexpr double kNumberX = kLeft + 4 * kPt;
constexpr double kHeadingX = kLeft + mm(11);
constexpr double kDateX = kLeft + mm(58);
constexpr double kResultX = kLeft + mm(100);

// Rows lay their lines on one grid.
constexpr double kLine = 12.5 * kPt;
constexpr double kRowPadTop = 5 * kPt;
constexpr double kRowPadBottom = 5 * kPt;
constexpr double kTableHeaderHeight = 17 * kPt;
constexpr double kPlotGap = 6 * kPt;
constexpr double kPlotWidth = mm(118);
constexpr double kPlotHeight = mm(70);

// A report of assessed tests: the verdict's column, the drift plots and the sign-off block.
constexpr double kVerdictX = kRight - mm(22);
constexpr double kFailBarWidth = 2.4 * kPt;
constexpr double kHatchStep = mm(2.2);
constexpr double kSectionTitleHeight = 2 * kLine;
constexpr double kDriftPlotHeight = mm(62);
constexpr double kDriftGap = 8 * kPt;
constexpr double kSignOffGap = 14 * kPt;
constexpr double kSignOffColumnGap = mm(8);
constexpr double kWriteLineHeight = 2 * kLine;   // a name's or a date's line
constexpr double kSignatureHeight = 3.2 * kLine; // room above the signature line
constexpr double kSignOffHeight =
    kSignOffGap + kSectionTitleHeight + kLine + 2 * kWriteLineHeight + kSignatureHeight + kLine;

const QColor kFailHatch(0xB8, 0xBD, 0xC4);

// Long texts stay inside their box: a header's value or a note takes at most so many lines, the
// last one cut with an ellipsis (the exports keep every text whole).
constexpr int kMostFactLines = 8;
constexpr int kMostNoteLines = 30;
// A line too long for its column is drawn smaller down to this size, then cut with an ellipsis.
constexpr double kSmallestFittedPoints = 4.0;

QStringList linesOf(const std::string& text) {
    return QString::fromStdString(text).split(QLatin1Char('\n'));
}

struct Fonts {
    QFont title;
    QFont label;
    QFont body;
    QFont bold;
    QFont tableHeader;
    QFont mono;
    QFont small;
    QFont footer;
    QFont section;
    QFont boldLabel;

    Fonts() {
        const PdfFonts& families = ReportFonts();
        const auto make = [](const QString& family, double points, bool boldWeight) {
            QFont font(family);
            font.setPointSizeF(points);
            font.setBold(boldWeight);
            font.setHintingPreference(QFont::PreferNoHinting);
            // Glyph for character, no ligatures: "ff" stays two letters that a reader of the
            // PDF's text finds as typed.
            font.setStyleStrategy(QFont::PreferNoShaping);
            return font;
        };
        title = make(families.sans, 16, true);
        label = make(families.sans, 8.5, false);
        body = make(families.sans, 9, false);
        bold = make(families.sans, 9, true);
        tableHeader = make(families.sans, 8, true);
        mono = make(families.mono, 8.5, false);
        small = make(families.sans, 7, false);
        footer = make(families.sans, 7.5, false);
        section = make(families.sans, 11, true);
        boldLabel = make(families.sans, 8.5, true);
    }
};

// The height of a record's row: its text lines, its checks, its curve section (with a plot or
// without) and its notes' lines.
double rowHeight(int textLines, int checks, bool curveSection, bool hasPlot, std::size_t notes) {
    double h = kRowPadTop + (textLines + checks) * kLine + kRowPadBottom;
    if (curveSection) {
        h += (hasPlot ? kPlotGap + kPlotHeight : 0) + kLine;
    }
    return h + static_cast<double>(notes) * kLine;
}

// What the pages of a row take, measured before they are laid out: its height but for whether
// its checks are shown and whether it names its asset, which only all the tests tell.
struct RowMeasure {
    int textLines = 0;
    int checks = 0;
    bool curveSection = false;
    bool hasPlot = false;
    std::uint32_t ownNotes = 0;   // the lines of its notes (and of "Tested on")
    std::uint32_t assetLines = 0; // the lines of "Asset ...", in a report of many assets
};

// The lines of a text as a row shows them: each line break starts one.
int lineCount(const std::string& text) {
    return static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
}

// What blockOf lays out of a record, counted without laying it out: its texts' lines and its
// curve section.
RowMeasure measureOf(const TestRecord& record) {
    RowMeasure row;
    // A result's empty last lines are only space (blockOf drops them).
    const std::size_t resultEnd = record.result.find_last_not_of('\n');
    const int resultLines =
        resultEnd == std::string::npos ? 0 : lineCount(record.result.substr(0, resultEnd + 1));
    // The date and the first result line stand on the heading's last line.
    row.textLines = lineCount(record.heading) - 1 + std::max(1, resultLines);
    row.curveSection = !record.curve.empty() || IsExcitationCurve(record.type, record.subtype);
    row.hasPlot = row.curveSection && UsableCurveSamples(record.curve).size() >= 2;
    return row;
}

// Thrown through the reading of the tests when a report is to stop.
struct ReportStopped {};

// One record laid out: its texts split into lines and what its curve section shows.
struct RecordBlock {
    int number = 0;
    QStringList heading;
    QString date;
    QStringList result;
    bool curveSection = false;
    std::vector<CurveSample> samples;
    std::optional<KneePoint> knee;
    QStringList notes; // wrapped to the row's width
    // In a report of assessed tests: the verdict, and each check's line with whether it failed.
    std::optional<assessment::Verdict> verdict;
    QStringList checks;
    std::vector<bool> checkFailed;

    // The date and the first result line stand on the heading's last line.
    int textLines() const {
        return static_cast<int>(heading.size()) - 1 +
               std::max<int>(1, static_cast<int>(result.size()));
    }
    bool hasPlot() const { return samples.size() >= 2; }
    double height() const {
        return rowHeight(textLines(), static_cast<int>(checks.size()), curveSection, hasPlot(),
                         static_cast<std::size_t>(notes.size()));
    }
};

RecordBlock blockOf(const TestRecord& record, int number) {
    RecordBlock block;
    block.number = number;
    block.heading = linesOf(record.heading);
    block.date = QString::fromStdString(record.date);
    block.result = linesOf(record.result);
    // A result ending in a newline leaves an empty last line in the text report; on paper it
    // is only space.
    while (!block.result.isEmpty() && block.result.back().isEmpty()) {
        block.result.pop_back();
    }
    block.curveSection = !record.curve.empty() || IsExcitationCurve(record.type, record.subtype);
    if (block.curveSection) {
        block.samples = UsableCurveSamples(record.curve);
        block.knee = FindKneePoint(record.curve);
    }
    return block;
}

// What goes on the pages, in order: the records' rows, then for assessed tests the drift plots
// and the sign-off block.
enum class BlockKind { Record, Drift, SignOff };

struct PlacedBlock {
    BlockKind kind;
    std::size_t index; // of the record or the drift series
    double top;
};
using Page = std::vector<PlacedBlock>;

class ReportPainter {
public:
    ReportPainter(QPainter& painter, const PdfReportContent& content, const PdfProgress& progress,
                  std::size_t totalSteps)
        : p_(painter), content_(content), progress_(progress), totalSteps_(totalSteps) {}

    // First pass over the tests: what the report says of all of them (whether it is assessed,
    // its verdicts, drift series and number) and what each row takes.
    void survey() {
        DriftSeriesBuilder drift(false); // the plots do not name the tests
        ReportNumberStream number;
        bool anyAssessed = false;
        std::optional<std::optional<std::string>> firstAsset;
        rows_.clear();
        rows_.reserve(content_.tests.count);
        content_.tests.visit([&](const ExportedRecord& test) {
            RowMeasure& row = rows_.emplace_back(measureOf(test.record));
            row.checks = static_cast<int>(test.assessment.checks.size());
            for (const std::string& line : noteLines(test, false)) {
                row.ownNotes += static_cast<std::uint32_t>(wrappedLine(line).size());
            }
            if (content_.assetLevels == 0) {
                row.assetLines = static_cast<std::uint32_t>(wrappedLine(assetLine(test)).size());
            }
            if (!firstAsset) {
                firstAsset = test.asset;
            } else if (test.asset != *firstAsset) {
                manyAssets_ = true;
            }
            anyAssessed = anyAssessed || test.assessment.assessedAt.has_value();
            switch (test.assessment.verdict) {
            case assessment::Verdict::Pass:
                ++passed_;
                break;
            case assessment::Verdict::Fail:
                ++failed_;
                break;
            case assessment::Verdict::NotAssessed:
                ++notAssessed_;
                break;
            }
            drift.add(test);
            number.add(test);
            step();
        });
        assessed_ = content_.assetReport || anyAssessed;
        if (assessed_) {
            drift_ = drift.series();
            reportNumber_ = number.number();
        }
    }

    // Which block goes on which page, and where. Every page's footer then knows the number of
    // pages.
    std::vector<Page> paginate() const {
        std::vector<Page> pages(1);
        double y = firstPageTableTop() + kTableHeaderHeight;
        const double limit = kBottom - kFooterHeight;
        const auto place = [&](BlockKind kind, std::size_t index, double h) {
            if (y + h > limit && !pages.back().empty()) {
                pages.emplace_back();
                y = laterPageTableTop() + (kind == BlockKind::Record ? kTableHeaderHeight : 0);
            }
            pages.back().push_back({kind, index, y});
            y += h;
        };
        for (std::size_t i = 0; i < rows_.size(); ++i) {
            place(BlockKind::Record, i, plannedHeight(rows_[i]));
        }
        if (assessed_) {
            for (std::size_t i = 0; i < drift_.size(); ++i) {
                place(BlockKind::Drift, i, driftHeight(i));
            }
            place(BlockKind::SignOff, 0, kSignOffHeight);
        }
        return pages;
    }

    // Second pass over the tests: draws the pages as laid out, each as its tests are read.
    void paint(QPagedPaintDevice& device, const std::vector<Page>& pages) {
        std::size_t page = 0;
        std::size_t placed = 0; // on the page
        beginPage(device, pages, page);
        // The next block's page and place: the pages end and begin on the way to it.
        const auto next = [&]() -> const PlacedBlock& {
            while (placed == pages[page].size()) {
                endPage(pages, page);
                ++page;
                placed = 0;
                if (page == pages.size()) {
                    throw std::runtime_error("the tests changed while the report was made");
                }
                beginPage(device, pages, page);
            }
            return pages[page][placed++];
        };
        std::size_t index = 0;
        content_.tests.visit([&](const ExportedRecord& test) {
            if (index == rows_.size()) {
                throw std::runtime_error("the tests changed while the report was made");
            }
            const RecordBlock block = rowBlock(test, index);
            const PlacedBlock& at = next();
            if (at.kind != BlockKind::Record || at.index != index ||
                block.height() != plannedHeight(rows_[index])) {
                throw std::runtime_error("the tests changed while the report was made");
            }
            drawRecord(block, at.top);
            ++index;
            step();
        });
        if (index != rows_.size()) {
            throw std::runtime_error("the tests changed while the report was made");
        }
        while (page + 1 < pages.size() || placed < pages[page].size()) {
            const PlacedBlock& at = next();
            if (at.kind == BlockKind::Drift) {
                drawDrift(at.index, at.top);
            } else if (at.kind == BlockKind::SignOff) {
                drawSignOff(at.top);
            }
        }
        endPage(pages, page);
    }

private:
    QFontMetricsF metrics(const QFont& font) const { return QFontMetricsF(font, p_.device()); }

    void step() {
        ++done_;
        if (progress_ && !progress_(done_, totalSteps_)) {
            throw ReportStopped{};
        }
    }

    // The line that names a row's asset in a report of tests of many assets.
    static std::string assetLine(const ExportedRecord& test) {
        return "Asset " + test.asset.value_or("none");
    }

    // The lines under a row, before they are wrapped: which asset it is on (in an asset's report,
    // the one below the asset; in a report of many assets, with `namesAsset`), then its notes.
    std::vector<std::string> noteLines(const ExportedRecord& test, bool namesAsset) const {
        std::vector<std::string> lines;
        if (content_.assetLevels > 0) {
            if (test.asset) {
                if (const std::string below = PathBelow(*test.asset, content_.assetLevels);
                    !below.empty()) {
                    lines.push_back("Tested on " + below);
                }
            }
        } else if (namesAsset) {
            lines.push_back(assetLine(test));
        }
        for (const ExportedNote& note : test.notes) {
            lines.push_back("Note " + NoteLine(note));
        }
        return lines;
    }

    double plannedHeight(const RowMeasure& row) const {
        const bool namesAsset = manyAssets_ && content_.assetLevels == 0;
        return rowHeight(row.textLines, assessed_ ? row.checks : 0, row.curveSection, row.hasPlot,
                         row.ownNotes + (namesAsset ? row.assetLines : 0));
    }

    // The row of the `index`-th test, as it is drawn.
    RecordBlock rowBlock(const ExportedRecord& test, std::size_t index) {
        RecordBlock block = blockOf(test.record, static_cast<int>(index) + 1);
        for (const std::string& note : noteLines(test, manyAssets_)) {
            block.notes << wrappedLine(note);
        }
        if (assessed_) {
            block.verdict = test.assessment.verdict;
            for (const assessment::Check& check : test.assessment.checks) {
                block.checks << QString::fromStdString(assessment::CheckLine(check));
                block.checkFailed.push_back(check.verdict == assessment::Verdict::Fail);
            }
        }
        return block;
    }

    void beginPage(QPagedPaintDevice& device, const std::vector<Page>& pages, std::size_t n) {
        if (n > 0 && !device.newPage()) {
            throw std::runtime_error("the page device failed");
        }
        double tableTop = 0;
        if (n == 0) {
            drawTitleBlock();
            tableTop = firstPageTableTop();
        } else {
            drawRunningHead();
            tableTop = laterPageTableTop();
        }
        if (n == 0 || std::any_of(pages[n].begin(), pages[n].end(), [](const PlacedBlock& b) {
                return b.kind == BlockKind::Record;
            })) {
            drawTableHeader(tableTop);
        }
    }

    void endPage(const std::vector<Page>& pages, std::size_t n) {
        if (rows_.empty()) {
            p_.setFont(fonts_.body);
            p_.setPen(kMuted);
            const double tableTop = n == 0 ? firstPageTableTop() : laterPageTableTop();
            p_.drawText(QPointF(kHeadingX, tableTop + kTableHeaderHeight + kLine),
                        QStringLiteral("No test records."));
        }
        drawFooter(n + 1, pages.size());
    }

    // The baseline of a line in a row's grid, the text centred in its line.
    double baseline(double lineTop, const QFont& font) const {
        const QFontMetricsF m = metrics(font);
        return lineTop + (kLine - m.ascent() - m.descent()) / 2 + m.ascent();
    }

    // A text in lines of `width`, broken between words where it can and within a word too long
    // for a line; at most `mostLines` of them, the last cut with an ellipsis when more would
    // follow.
    QStringList linesWithin(const QString& text, const QFont& font, double width,
                            int mostLines) const {
        const QString simple = text.simplified();
        QTextLayout layout(simple, font, p_.device());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        QStringList lines;
        qsizetype lastStart = 0;
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == mostLines) {
                lines.back() = metrics(font).elidedText(simple.mid(lastStart) + QChar(0x2026),
                                                        Qt::ElideRight, width);
                break;
            }
            lastStart = line.textStart();
            lines << simple.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    // A note's text in lines that fit under a row.
    QStringList wrapped(const QString& text) const {
        return linesWithin(text, fonts_.label, kRight - kHeadingX - 4 * kPt, kMostNoteLines);
    }

    // A line under a row in the lines it takes, laid out once for all the rows it is under
    // (the asset lines of an asset's tests repeat) and again when painted.
    const QStringList& wrappedLine(const std::string& line) {
        constexpr std::size_t kMostKept = 4096;
        if (const auto found = wrappedLines_.find(line); found != wrappedLines_.end()) {
            return found->second;
        }
        if (wrappedLines_.size() >= kMostKept) {
            wrappedLines_.clear();
        }
        return wrappedLines_.emplace(line, wrapped(QString::fromStdString(line))).first->second;
    }

    // Draws one line of text; a line too long for its column gets a smaller size, and where
    // even the smallest is too large, it is cut with an ellipsis: it never runs out of its box.
    void drawFitted(const QFont& font, QPointF at, double width, const QString& text) {
        QFont fitted = font;
        QString shown = text;
        const double advance = metrics(font).horizontalAdvance(text);
        if (advance > width && advance > 0) {
            fitted.setPointSizeF(
                std::max(kSmallestFittedPoints, font.pointSizeF() * width / advance));
            shown = metrics(fitted).elidedText(text, Qt::ElideRight, width);
        }
        p_.setFont(fitted);
        p_.drawText(at, shown);
    }

    QStringList factLines(const ReportFact& fact) const {
        return linesWithin(QString::fromStdString(fact.value), fonts_.label,
                           kRight - kLeft - factLabelWidth(), kMostFactLines);
    }

    double factsHeight() const {
        const QFontMetricsF m = metrics(fonts_.label);
        double h = 0;
        for (const ReportFact& fact : content_.facts) {
            const auto lines = static_cast<double>(std::max<qsizetype>(1, factLines(fact).size()));
            h += lines * m.lineSpacing() + 2 * kPt;
        }
        return h;
    }

    double factLabelWidth() const {
        const QFontMetricsF m = metrics(fonts_.label);
        double widest = 0;
        for (const ReportFact& fact : content_.facts) {
            widest = std::max(widest, m.horizontalAdvance(QString::fromStdString(fact.label)));
        }
        return widest + 12 * kPt;
    }

    double titleHeight() const { return metrics(fonts_.title).lineSpacing() + 6 * kPt; }

    double summaryHeight() const {
        return assessed_ ? metrics(fonts_.section).lineSpacing() + 8 * kPt : 0;
    }

    double firstPageTableTop() const {
        return kTop + titleHeight() + factsHeight() + summaryHeight() + 12 * kPt;
    }
    double laterPageTableTop() const {
        return kTop + metrics(fonts_.footer).lineSpacing() + 8 * kPt;
    }

    void drawTitleBlock() {
        p_.setPen(kInk);
        p_.setFont(fonts_.title);
        p_.drawText(QPointF(kLeft, kTop + metrics(fonts_.title).ascent()), kTitle);
        double y = kTop + titleHeight();
        const QFontMetricsF m = metrics(fonts_.label);
        const double labelWidth = factLabelWidth();
        for (const ReportFact& fact : content_.facts) {
            const QStringList lines = factLines(fact);
            p_.setFont(fonts_.label);
            p_.setPen(kMuted);
            p_.drawText(QPointF(kLeft, y + m.ascent()), QString::fromStdString(fact.label));
            p_.setPen(kInk);
            for (qsizetype i = 0; i < lines.size(); ++i) {
                p_.drawText(QPointF(kLeft + labelWidth,
                                    y + m.ascent() + static_cast<double>(i) * m.lineSpacing()),
                            lines[i]);
            }
            y += static_cast<double>(std::max<qsizetype>(1, lines.size())) * m.lineSpacing() +
                 2 * kPt;
        }
        if (assessed_) {
            const QFontMetricsF section = metrics(fonts_.section);
            y += 6 * kPt;
            p_.setFont(fonts_.section);
            p_.setPen(kInk);
            p_.drawText(QPointF(kLeft, y + section.ascent()),
                        QStringLiteral("%1 passed, %2 failed, %3 not assessed")
                            .arg(passed_)
                            .arg(failed_)
                            .arg(notAssessed_));
            y += section.lineSpacing() + 2 * kPt;
        }
        p_.setPen(QPen(kInk, 0.8 * kPt));
        p_.drawLine(QPointF(kLeft, y + 5 * kPt), QPointF(kRight, y + 5 * kPt));
    }

    void drawRunningHead() {
        const QFontMetricsF m = metrics(fonts_.footer);
        p_.setFont(fonts_.footer);
        p_.setPen(kMuted);
        p_.drawText(QPointF(kLeft, kTop + m.ascent()), kTitle);
        p_.setPen(QPen(kRule, 0.5 * kPt));
        const double y = kTop + m.lineSpacing() + 3 * kPt;
        p_.drawLine(QPointF(kLeft, y), QPointF(kRight, y));
    }

    void drawTableHeader(double top) {
        p_.fillRect(QRectF(kLeft, top, kRight - kLeft, kTableHeaderHeight), kHeaderFill);
        p_.setFont(fonts_.tableHeader);
        p_.setPen(kInk);
        const QFontMetricsF m = metrics(fonts_.tableHeader);
        const double y = top + (kTableHeaderHeight - m.ascent() - m.descent()) / 2 + m.ascent();
        p_.drawText(QPointF(kNumberX, y), QStringLiteral("No."));
        p_.drawText(QPointF(kHeadingX, y), QStringLiteral("Test"));
        p_.drawText(QPointF(kDateX, y), QStringLiteral("Date"));
        p_.drawText(QPointF(kResultX, y), QStringLiteral("Result"));
        if (assessed_) {
            p_.drawText(QPointF(kVerdictX, y), QStringLiteral("Verdict"));
        }
        p_.setPen(QPen(kInk, 0.6 * kPt));
        p_.drawLine(QPointF(kLeft, top + kTableHeaderHeight),
                    QPointF(kRight, top + kTableHeaderHeight));
    }

    void drawRecord(const RecordBlock& block, double top) {
        const double height = block.height();
        const bool failed = block.verdict == assessment::Verdict::Fail;
        if (block.number % 2 == 0) {
            p_.fillRect(QRectF(kLeft, top, kRight - kLeft, height), kStripeFill);
        }
        if (failed) {
            drawFailMarking(QRectF(kLeft, top, kRight - kLeft, height));
        }
        p_.setPen(kInk);
        const double firstLine = top + kRowPadTop;
        const auto lineTop = [&](int line) { return firstLine + line * kLine; };

        drawFitted(fonts_.bold, QPointF(kNumberX, baseline(lineTop(0), fonts_.bold)),
                   kHeadingX - kNumberX, QString::number(block.number));
        for (int i = 0; i < block.heading.size(); ++i) {
            const QFont& font = i == 0 ? fonts_.bold : fonts_.body;
            drawFitted(font, QPointF(kHeadingX, baseline(lineTop(i), font)),
                       kDateX - kHeadingX - 6 * kPt, block.heading[i]);
        }
        const int dataLine = static_cast<int>(block.heading.size()) - 1;
        drawFitted(fonts_.body, QPointF(kDateX, baseline(lineTop(dataLine), fonts_.body)),
                   kResultX - kDateX - 6 * kPt, block.date);
        const double resultRight = block.verdict ? kVerdictX : kRight;
        for (int i = 0; i < block.result.size(); ++i) {
            drawFitted(fonts_.mono, QPointF(kResultX, baseline(lineTop(dataLine + i), fonts_.mono)),
                       resultRight - kResultX - 4 * kPt, block.result[i]);
        }
        if (block.verdict) {
            const QFont& font = failed ? fonts_.bold : fonts_.body;
            p_.setPen(*block.verdict == assessment::Verdict::NotAssessed ? kMuted : kInk);
            drawFitted(font, QPointF(kVerdictX, baseline(lineTop(dataLine), font)),
                       kRight - kVerdictX - 2 * kPt,
                       failed ? QStringLiteral("FAIL")
                       : *block.verdict == assessment::Verdict::Pass
                           ? QStringLiteral("PASS")
                           : QStringLiteral("not assessed"));
            p_.setPen(kInk);
        }
        for (qsizetype i = 0; i < block.checks.size(); ++i) {
            const QFont& font =
                block.checkFailed[static_cast<std::size_t>(i)] ? fonts_.boldLabel : fonts_.label;
            const double checkTop = lineTop(block.textLines() + static_cast<int>(i));
            drawFitted(font, QPointF(kHeadingX, baseline(checkTop, font)),
                       kRight - kHeadingX - 4 * kPt, block.checks[i]);
        }

        if (block.curveSection) {
            double y = lineTop(block.textLines() + static_cast<int>(block.checks.size()));
            if (block.hasPlot()) {
                y += kPlotGap;
                DrawCurvePlot(p_, QRectF(kHeadingX, y, kPlotWidth, kPlotHeight), block.samples,
                              block.knee, fonts_.small, kPt);
                y += kPlotHeight;
            }
            p_.setPen(kInk);
            drawFitted(fonts_.bold, QPointF(kHeadingX, baseline(y, fonts_.bold)),
                       kRight - kHeadingX, QString::fromStdString(KneePointLine(block.knee)));
        }
        const double notesTop =
            top + height - static_cast<double>(block.notes.size()) * kLine - kRowPadBottom;
        p_.setPen(kInk);
        for (qsizetype i = 0; i < block.notes.size(); ++i) {
            const double noteTop = notesTop + static_cast<double>(i) * kLine;
            drawFitted(fonts_.label, QPointF(kHeadingX, baseline(noteTop, fonts_.label)),
                       kRight - kHeadingX - 4 * kPt, block.notes[i]);
        }
        p_.setPen(QPen(kRule, 0.5 * kPt));
        p_.drawLine(QPointF(kLeft, top + height), QPointF(kRight, top + height));
    }

    void drawFooter(std::size_t page, std::size_t pages) {
        const QFontMetricsF m = metrics(fonts_.footer);
        const double ruleY = kBottom - m.lineSpacing() - 4 * kPt;
        p_.setPen(QPen(kRule, 0.5 * kPt));
        p_.drawLine(QPointF(kLeft, ruleY), QPointF(kRight, ruleY));
        p_.setFont(fonts_.footer);
        p_.setPen(kMuted);
        const double y = kBottom - m.descent();
        p_.drawText(QPointF(kLeft, y),
                    QStringLiteral("Varne Report %1").arg(QString::fromLatin1(kProgramVersion)));
        const QString number = QStringLiteral("page %1 of %2").arg(page).arg(pages);
        p_.drawText(QPointF(kRight - m.horizontalAdvance(number), y), number);
        if (assessed_) {
            const QString report =
                QStringLiteral("Report no. ") + QString::fromStdString(reportNumber_);
            p_.drawText(QPointF((kLeft + kRight - m.horizontalAdvance(report)) / 2, y), report);
        }
    }

    // A failed row in print and in black and white: a bar down its left edge and a hatch.
    void drawFailMarking(const QRectF& row) {
        p_.save();
        p_.setClipRect(row);
        p_.setPen(QPen(kFailHatch, 0.4 * kPt));
        for (double x = row.left() - row.height(); x < row.right(); x += kHatchStep) {
            p_.drawLine(QPointF(x, row.bottom()), QPointF(x + row.height(), row.top()));
        }
        p_.restore();
        p_.fillRect(QRectF(row.left(), row.top(), kFailBarWidth, row.height()), kInk);
    }

    double driftHeight(std::size_t index) const {
        return (index == 0 ? kSectionTitleHeight : 0) + kLine + kDriftPlotHeight + kDriftGap;
    }

    void drawSectionTitle(double top, const QString& title) {
        p_.setFont(fonts_.section);
        p_.setPen(kInk);
        p_.drawText(QPointF(kLeft, top + kSectionTitleHeight - 6 * kPt), title);
    }

    void drawDrift(std::size_t index, double top) {
        double y = top;
        if (index == 0) {
            drawSectionTitle(y, QStringLiteral("Drift of the measured values"));
            y += kSectionTitleHeight;
        }
        const DriftSeries& series = drift_[index];
        p_.setPen(kInk);
        drawFitted(fonts_.bold, QPointF(kHeadingX, baseline(y, fonts_.bold)), kRight - kHeadingX,
                   QString::fromStdString(DriftCaption(series)));
        y += kLine;
        DrawDriftPlot(p_, QRectF(kHeadingX, y, kRight - kHeadingX, kDriftPlotHeight), series,
                      fonts_.small, kPt);
    }

    // "Tested by", "Checked by", "Approved by": a name, a date and a signature on lines.
    void drawSignOff(double top) {
        double y = top + kSignOffGap;
        drawSectionTitle(y, QStringLiteral("Sign-off"));
        y += kSectionTitleHeight;
        const double width = (kRight - kLeft - 2 * kSignOffColumnGap) / 3;
        const QString roles[] = {QStringLiteral("Tested by"), QStringLiteral("Checked by"),
                                 QStringLiteral("Approved by")};
        for (int column = 0; column < 3; ++column) {
            const double x = kLeft + column * (width + kSignOffColumnGap);
            p_.setPen(kInk);
            drawFitted(fonts_.bold, QPointF(x, baseline(y, fonts_.bold)), width, roles[column]);
            double lineY = y + kLine;
            const auto writeLine = [&](const QString& caption, const QString& written,
                                       double height) {
                const double rule = lineY + height;
                if (!written.isEmpty()) {
                    p_.setPen(kInk);
                    drawFitted(fonts_.body, QPointF(x, rule - 3 * kPt), width, written);
                }
                p_.setPen(QPen(kInk, 0.5 * kPt));
                p_.drawLine(QPointF(x, rule), QPointF(x + width, rule));
                p_.setPen(kMuted);
                drawFitted(fonts_.small, QPointF(x, rule + metrics(fonts_.small).ascent() + kPt),
                           width, caption);
                lineY = rule + kLine - kPt;
            };
            writeLine(QStringLiteral("Name"),
                      column == 0 ? QString::fromStdString(content_.testedBy) : QString(),
                      kWriteLineHeight - kLine / 2);
            writeLine(QStringLiteral("Date"), QString(), kWriteLineHeight - kLine / 2);
            writeLine(QStringLiteral("Signature"), QString(), kSignatureHeight - kLine / 2);
        }
    }

    QPainter& p_;
    const PdfReportContent& content_;
    const PdfProgress& progress_;
    std::size_t totalSteps_;
    std::size_t done_ = 0;
    Fonts fonts_;
    std::vector<RowMeasure> rows_;
    std::unordered_map<std::string, QStringList> wrappedLines_;
    bool manyAssets_ = false;
    bool assessed_ = false;
    std::size_t passed_ = 0;
    std::size_t failed_ = 0;
    std::size_t notAssessed_ = 0;
    std::vector<DriftSeries> drift_;
    std::string reportNumber_;
};

} // namespace

bool SetReportPageLayout(QPagedPaintDevice& device) {
    return device.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                            QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
}

std::string PathBelow(const std::string& path, std::size_t levels) {
    std::size_t at = 0;
    for (std::size_t level = 0; level < levels; ++level) {
        at = path.find('/', at);
        if (at == std::string::npos) {
            return {};
        }
        ++at;
    }
    return path.substr(at);
}

PdfReportTests TestsInMemory(std::span<const ExportedRecord> tests) {
    return PdfReportTests{tests.size(), [tests](const auto& each) {
                              for (const ExportedRecord& test : tests) {
                                  each(test);
                              }
                          }};
}

bool PaintReport(QPagedPaintDevice& device, const PdfReportContent& content, QString& error,
                 const PdfProgress& progress) {
    if (device.logicalDpiX() != kResolution || device.logicalDpiY() != kResolution) {
        error = QStringLiteral("the device does not paint at %1 dots per inch").arg(kResolution);
        return false;
    }
    QPainter painter;
    if (!painter.begin(&device)) {
        error = QStringLiteral("the page device could not start");
        return false;
    }
    try {
        ReportPainter report(painter, content, progress, 2 * content.tests.count);
        report.survey();
        report.paint(device, report.paginate());
    } catch (const ReportStopped&) {
        painter.end();
        error = QStringLiteral("it was stopped");
        return false;
    } catch (const std::exception& e) {
        painter.end();
        error = QString::fromStdString(e.what());
        return false;
    }
    if (!painter.end()) {
        error = QStringLiteral("the page device failed");
        return false;
    }
    return true;
}

std::size_t ReportPageCount(const PdfReportContent& content, const PdfProgress& progress) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(kResolution);
    SetReportPageLayout(writer);
    QPainter painter;
    if (!painter.begin(&writer)) {
        return 0;
    }
    // Ends the painting however the count ends: a failed read goes on to the caller.
    struct Ending {
        QPainter& painter;
        ~Ending() { painter.end(); }
    } ending{painter};
    try {
        ReportPainter report(painter, content, progress, content.tests.count);
        report.survey();
        return report.paginate().size();
    } catch (const ReportStopped&) {
        return 0;
    }
}

bool WritePdfReportTo(QIODevice& device, const PdfReportContent& content, QString& error,
                      const PdfProgress& progress) {
    QPdfWriter writer(&device);
    writer.setResolution(kResolution);
    SetReportPageLayout(writer);
    writer.setTitle(kTitle);
    writer.setCreator(QStringLiteral("Varne Report %1").arg(QString::fromLatin1(kProgramVersion)));
    QString paintError;
    if (!PaintReport(writer, content, paintError, progress)) {
        error = QStringLiteral("the PDF writer failed: ") + paintError;
        return false;
    }
    return true;
}

} // namespace varne
