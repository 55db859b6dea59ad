/*
 * A scrolling pane that shows one test in full: its report lines, the assessment and its checks,
 * quantities, the excitation curve and its knee point, notes, the downloads that held it and its
 * asset history. showRecord(nullopt) hides the body and shows a hint. A record fills each section
 * and hides the sections it has nothing for. The readers at the end return what is shown. For
 * notes and assignments they rebuild lines from the cells, taking times from the tooltips, which
 * hold the stored form rather than the local one shown.
 */
#include "records/RecordDetailPane.h"

#include "assessment/CheckLine.h"
#include "export/ExportText.h"
#include "records/CurvePlotWidget.h"
#include "report/model/KneePoint.h"
#include "report/model/RecordFingerprint.h"

#include <QDateTime>
#include <QFontDatabase>
#include <QHeaderView>
#include <QLabel>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <memory>

namespace varne::records {

namespace {

void setUpSectionLabel(QLabel& label, const QString& text) {
    label.setText(text);
    QFont font = label.font();
    font.setBold(true);
    // Section headings are bold in the label's own font, so they follow its size.
    label.setFont(font);
}

// A table that only shows: no editing and whole rows selected. It has no scroll bars, because
// fitHeight makes it tall enough for every row, and the last column takes the rest of the width.
void setUpSmallTable(QTableWidget& table, const QStringList& headers, const QString& name) {
    table.setColumnCount(static_cast<int>(headers.size()));
    table.setHorizontalHeaderLabels(headers);
    table.verticalHeader()->hide();
    table.setEditTriggers(QAbstractItemView::NoEditTriggers);
    table.setSelectionBehavior(QAbstractItemView::SelectRows);
    table.setAlternatingRowColors(true);
    table.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table.setTextElideMode(Qt::ElideMiddle);
    table.setWordWrap(false);
    table.setShowGrid(false);
    table.setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    table.horizontalHeader()->setStretchLastSection(true);
    table.setAccessibleName(name);
}

void fillRow(QTableWidget& table, int row, const QStringList& cells) {
    for (int column = 0; column < cells.size(); ++column) {
        // The table takes ownership of each item, so release() hands the pointer over.
        table.setItem(row, column, std::make_unique<QTableWidgetItem>(cells[column]).release());
    }
}

void fitHeight(QTableWidget& table) {
    // The columns as wide as they need, the last one the rest of the pane (shortened in its
    // middle where it is longer, as a long file path is).
    QHeaderView* header = table.horizontalHeader();
    for (int column = 0; column + 1 < table.columnCount(); ++column) {
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
    }
    header->setSectionResizeMode(table.columnCount() - 1, QHeaderView::Stretch);
    // The header, rowCount rows of the default row height, and the frame on both sides: a 24-pixel
    // header, 20-pixel rows and 3 rows give 84 plus twice the frame.
    table.setFixedHeight(table.horizontalHeader()->sizeHint().height() +
                         table.verticalHeader()->defaultSectionSize() * table.rowCount() +
                         2 * table.frameWidth());
}

// A time as the user reads it: date and time of day, and the offset from UTC.
QString readableTime(const QString& isoTime) {
    // A text that is not an ISO date-time comes back as it was.
    QDateTime time = QDateTime::fromString(isoTime, Qt::ISODate);
    if (!time.isValid()) {
        return isoTime;
    }
    if (time.timeSpec() == Qt::UTC) { // the library's own times: shown in the local time
        time = time.toLocalTime();
    }
    // offsetFromUtc is in seconds: 19800 gives +05:30, and -3600 gives -01:00.
    const int offset = time.offsetFromUtc();
    return time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) +
           QStringLiteral(" UTC%1%2:%3")
               .arg(offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
               .arg(std::abs(offset) / 3600, 2, 10, QLatin1Char('0'))
               .arg(std::abs(offset) % 3600 / 60, 2, 10, QLatin1Char('0'));
}

void setUpPlaceholder(QLabel& label, const QString& text) {
    label.setText(text);
    // The placeholder role makes these texts read as an absence, not as data.
    label.setForegroundRole(QPalette::PlaceholderText);
}

QString valueText(double value) {
    // Infinities, as well as NaN, are shown as "not a number".
    return std::isfinite(value) ? QString::fromStdString(ShortestNumber(value))
                                : QStringLiteral("not a number");
}

} // namespace

RecordDetailPane::RecordDetailPane(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Test details"));
    outer_.setContentsMargins(0, 0, 0, 0);
    // The content resizes with the scroll area, so wrapped labels take its width.
    scroll_.setWidgetResizable(true);
    scroll_.setFrameShape(QFrame::NoFrame);
    outer_.addWidget(&scroll_);

    QFont titleFont = title_.font();
    titleFont.setBold(true);
    // A quarter larger than the label's own font.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.25);
    title_.setFont(titleFont);
    title_.setWordWrap(true);
    layout_.addWidget(&title_);
    identity_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    identity_.setWordWrap(true);
    identity_.setAccessibleName(tr("Test ID and asset"));
    layout_.addWidget(&identity_);
    hint_.setText(tr("Choose a test in the table to see it in full here."));
    hint_.setWordWrap(true);
    hint_.setForegroundRole(QPalette::PlaceholderText);
    layout_.addWidget(&hint_);

    bodyLayout_.setContentsMargins(0, 0, 0, 0);
    setUpSectionLabel(reportLabel_, tr("As the report has it"));
    bodyLayout_.addWidget(&reportLabel_);
    report_.setReadOnly(true);
    // A fixed-width font without wrapping keeps the report's columns lined up.
    report_.setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    report_.setLineWrapMode(QPlainTextEdit::NoWrap);
    report_.setAccessibleName(tr("Report lines"));
    // Fixed vertically, because showRecord sets its height from the number of lines it holds.
    report_.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    bodyLayout_.addWidget(&report_);

    setUpSectionLabel(assessmentLabel_, tr("Assessment"));
    bodyLayout_.addWidget(&assessmentLabel_);
    verdict_.setWordWrap(true);
    verdict_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    verdict_.setAccessibleName(tr("Verdict"));
    bodyLayout_.addWidget(&verdict_);
    checks_.setWordWrap(true);
    // Rich text, because showAssessment marks failed checks bold and unassessed ones italic after
    // escaping their text.
    checks_.setTextFormat(Qt::RichText);
    checks_.setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    checks_.setAccessibleName(tr("Checks"));
    bodyLayout_.addWidget(&checks_);

    setUpSectionLabel(quantitiesLabel_, tr("Quantities"));
    bodyLayout_.addWidget(&quantitiesLabel_);
    setUpSmallTable(quantities_, {tr("Quantity"), tr("Value"), tr("Unit")}, tr("Quantities"));
    bodyLayout_.addWidget(&quantities_);

    setUpSectionLabel(curveLabel_, tr("Excitation curve"));
    bodyLayout_.addWidget(&curveLabel_);
    bodyLayout_.addWidget(&plot_);
    knee_.setWordWrap(true);
    knee_.setTextInteractionFlags(Qt::TextSelectableByMouse);
    bodyLayout_.addWidget(&knee_);

    notesHeaderLayout_.setContentsMargins(0, 0, 0, 0);
    setUpSectionLabel(notesLabel_, tr("Notes"));
    notesHeaderLayout_.addWidget(&notesLabel_);
    notesHeaderLayout_.addStretch(1);
    addNote_.setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    addNote_.setAutoRaise(true);
    // Hidden until setAddNoteAction gives it an action.
    addNote_.hide();
    notesHeaderLayout_.addWidget(&addNote_);
    bodyLayout_.addWidget(&notesHeader_);
    setUpPlaceholder(noNotes_, tr("No notes yet."));
    bodyLayout_.addWidget(&noNotes_);
    setUpSmallTable(notes_, {tr("Time"), tr("By"), tr("Note")}, tr("Notes"));
    // Unlike the other tables, notes wrap, so a long note can be read in the cell.
    notes_.setWordWrap(true);
    bodyLayout_.addWidget(&notes_);

    setUpSectionLabel(downloadsLabel_, tr("Downloads that held it"));
    bodyLayout_.addWidget(&downloadsLabel_);
    setUpSmallTable(downloads_, {tr("Time"), tr("Port"), tr("Slot"), tr("Raw file")},
                    tr("Downloads"));
    bodyLayout_.addWidget(&downloads_);

    setUpSectionLabel(assignmentsLabel_, tr("Asset history"));
    bodyLayout_.addWidget(&assignmentsLabel_);
    setUpPlaceholder(neverAssigned_, tr("Never assigned to an asset."));
    bodyLayout_.addWidget(&neverAssigned_);
    setUpSmallTable(assignments_, {tr("Time"), tr("By"), tr("From"), tr("To")},
                    tr("Asset history"));
    bodyLayout_.addWidget(&assignments_);
    layout_.addWidget(&body_);
    layout_.addStretch(1);
    scroll_.setWidget(&content_);
    // The pane starts with no test chosen.
    showRecord(std::nullopt);
}

void RecordDetailPane::showRecord(const std::optional<RecordDetails>& details) {
    body_.setVisible(details.has_value());
    hint_.setVisible(!details);
    if (!details) {
        title_.setText(tr("No test chosen"));
        identity_.clear();
        identity_.hide();
        report_.clear();
        verdict_.clear();
        checks_.clear();
        // Cleared as well, so checkLines() agrees with the empty pane.
        checkLines_.clear();
        notes_.setRowCount(0);
        assignments_.setRowCount(0);
        quantities_.setRowCount(0);
        downloads_.setRowCount(0);
        plot_.setCurve({}, std::nullopt);
        knee_.clear();
        return;
    }
    const TestRecord& record = details->record.record;
    title_.setText(QString::fromStdString(JoinReportLines(record.heading, " ")));
    const ExportedRecord& test = details->record;
    // The shown ID is ShortTestId's form, and the full fingerprint goes in the tooltip. With no
    // asset, "none" is shown.
    identity_.setText(tr("ID %1 · Asset: %2")
                          .arg(QString::fromStdString(ShortTestId(test.fingerprint)),
                               test.asset ? QString::fromStdString(*test.asset) : tr("none")));
    identity_.setToolTip(tr("Fingerprint %1").arg(QString::fromStdString(test.fingerprint)));
    identity_.show();

    // Heading lines, then the date, then the result lines.
    QStringList lines = QString::fromStdString(record.heading).split(QLatin1Char('\n'));
    lines << QString::fromStdString(record.date);
    QString result = QString::fromStdString(record.result);
    // Trailing newlines are dropped, so "OK\n\n" adds one line, not three.
    while (result.endsWith(QLatin1Char('\n'))) {
        result.chop(1);
    }
    // An empty result adds no line at all.
    if (!result.isEmpty()) {
        lines << result.split(QLatin1Char('\n'));
    }
    report_.setPlainText(lines.join(QLatin1Char('\n')));
    const QFontMetrics metrics(report_.font());
    // Exactly the lines shown, plus the document margin and the frame on both sides and two
    // pixels: 5 lines of 16 pixels, margin 4 and frame 1 give 80 + 8 + 2 + 2 = 92.
    report_.setFixedHeight(metrics.lineSpacing() * static_cast<int>(lines.size()) +
                           2 * static_cast<int>(report_.document()->documentMargin()) +
                           2 * report_.frameWidth() + 2);

    showAssessment(test);

    quantities_.setRowCount(static_cast<int>(record.quantities.size()));
    for (std::size_t i = 0; i < record.quantities.size(); ++i) {
        const Quantity& q = record.quantities[i];
        fillRow(
            quantities_, static_cast<int>(i),
            {QString::fromStdString(q.name), valueText(q.value), QString::fromStdString(q.unit)});
    }
    fitHeight(quantities_);
    quantitiesLabel_.setVisible(!record.quantities.empty());
    quantities_.setVisible(!record.quantities.empty());

    const bool curve = !record.curve.empty();
    curveLabel_.setVisible(curve);
    knee_.setVisible(curve);
    // Only the samples UsableCurveSamples keeps are drawn, while the knee point is sought on the
    // whole curve.
    plot_.setCurve(curve ? UsableCurveSamples(record.curve) : std::vector<CurveSample>{},
                   curve ? FindKneePoint(record.curve) : std::nullopt);
    // The plot's own hasCurve() decides, not the record, so the heading and the knee line can show
    // without a plot.
    plot_.setVisible(plot_.hasCurve());
    knee_.setText(curve ? QString::fromStdString(KneePointLine(FindKneePoint(record.curve)))
                        : QString());

    notes_.setRowCount(static_cast<int>(test.notes.size()));
    for (std::size_t i = 0; i < test.notes.size(); ++i) {
        const ExportedNote& note = test.notes[i];
        const QString time = QString::fromStdString(note.time);
        fillRow(notes_, static_cast<int>(i),
                {readableTime(time), QString::fromStdString(note.user),
                 QString::fromStdString(note.text)});
        // The stored time goes in the tooltip, where noteLines() reads it back.
        notes_.item(static_cast<int>(i), 0)->setToolTip(time);
        // The whole note goes in the tooltip as well, for a note longer than the cell.
        notes_.item(static_cast<int>(i), 2)->setToolTip(QString::fromStdString(note.text));
    }
    fitHeight(notes_);
    noNotes_.setVisible(test.notes.empty());
    notes_.setVisible(!test.notes.empty());

    downloads_.setRowCount(static_cast<int>(details->downloads.size()));
    for (std::size_t i = 0; i < details->downloads.size(); ++i) {
        const HeldBy& d = details->downloads[i];
        fillRow(downloads_, static_cast<int>(i),
                {readableTime(d.time), d.port, QString::number(d.slot),
                 d.rawFile.isEmpty() ? tr("(not kept)") : d.rawFile});
        downloads_.item(static_cast<int>(i), 0)->setToolTip(d.time);
        downloads_.item(static_cast<int>(i), 3)->setToolTip(d.rawFile);
    }
    // Unlike notes and assignments, downloads have no placeholder: the heading and table stay
    // shown even with no rows.
    fitHeight(downloads_);

    assignments_.setRowCount(static_cast<int>(details->assignments.size()));
    for (std::size_t i = 0; i < details->assignments.size(); ++i) {
        const library::AssignmentChange& c = details->assignments[i];
        const QString time = QString::fromStdString(c.time);
        fillRow(assignments_, static_cast<int>(i),
                {readableTime(time), QString::fromStdString(c.user),
                 c.from ? QString::fromStdString(*c.from) : tr("no asset"),
                 c.to ? QString::fromStdString(*c.to) : tr("no asset")});
        // The stored time goes in the tooltip, where assignmentLines() reads it back.
        assignments_.item(static_cast<int>(i), 0)->setToolTip(time);
    }
    fitHeight(assignments_);
    neverAssigned_.setVisible(details->assignments.empty());
    assignments_.setVisible(!details->assignments.empty());
}

void RecordDetailPane::showAssessment(const ExportedRecord& test) {
    const ExportedAssessment& assessed = test.assessment;
    // Built from data and size, so the text needs no terminating zero.
    const QString verdict =
        QString::fromUtf8(assessment::VerdictText(assessed.verdict).data(),
                          static_cast<qsizetype>(assessment::VerdictText(assessed.verdict).size()));
    // Three cases: assessed, with its time; on an asset but never assessed; or on no asset at all.
    verdict_.setText(
        assessed.assessedAt
            ? tr("Verdict: %1, assessed %2")
                  .arg(verdict, readableTime(QString::fromStdString(*assessed.assessedAt)))
        : test.asset ? tr("Verdict: %1: never assessed on its asset").arg(verdict)
                     : tr("Verdict: %1: the test belongs to no asset").arg(verdict));
    // The failed checks first, each in its order; marked by a word and bold, not by colour.
    std::vector<const assessment::Check*> checks;
    for (const assessment::Check& c : assessed.checks) {
        checks.push_back(&c);
    }
    // stable_partition keeps the order within each group: Pass A, Fail B, Fail C, Pass D show as
    // B, C, A, D.
    std::stable_partition(checks.begin(), checks.end(), [](const assessment::Check* c) {
        return c->verdict == assessment::Verdict::Fail;
    });
    checkLines_.clear();
    QStringList rich;
    for (const assessment::Check* c : checks) {
        const QString line = QString::fromStdString(assessment::CheckLine(*c));
        const QString word = c->verdict == assessment::Verdict::Fail   ? tr("FAIL")
                             : c->verdict == assessment::Verdict::Pass ? tr("pass")
                                                                       : tr("not assessed");
        // checkLines_ keeps the plain word-and-line form for readers, while the label gets the
        // escaped, marked-up form.
        checkLines_ << word + QStringLiteral("  ") + line;
        const QString shown =
            word.toHtmlEscaped() + QStringLiteral("&nbsp;&nbsp;") + line.toHtmlEscaped();
        rich << (c->verdict == assessment::Verdict::Fail ? QStringLiteral("<b>%1</b>").arg(shown)
                 : c->verdict == assessment::Verdict::Pass
                     ? shown
                     : QStringLiteral("<i>%1</i>").arg(shown));
    }
    checks_.setText(rich.join(QStringLiteral("<br>")));
    // A test with no checks hides the label.
    checks_.setVisible(!rich.isEmpty());
}

QString RecordDetailPane::verdictText() const {
    return verdict_.text();
}

QStringList RecordDetailPane::checkLines() const {
    return checkLines_;
}

QString RecordDetailPane::reportText() const {
    return report_.toPlainText();
}

QString RecordDetailPane::kneeText() const {
    return knee_.text();
}

bool RecordDetailPane::showsPlot() const {
    // Both body and plot must be shown within the pane, whether or not the pane itself is on
    // screen.
    return body_.isVisibleTo(this) && plot_.isVisibleTo(this);
}

int RecordDetailPane::quantityRows() const {
    return quantities_.rowCount();
}

int RecordDetailPane::downloadRows() const {
    return downloads_.rowCount();
}

void RecordDetailPane::setAddNoteAction(QAction* action) {
    addNote_.setDefaultAction(action);
    // A null action hides the button.
    addNote_.setVisible(action != nullptr);
}

QString RecordDetailPane::identityText() const {
    return identity_.text();
}

QStringList RecordDetailPane::noteLines() const {
    QStringList lines;
    for (int row = 0; row < notes_.rowCount(); ++row) {
        // Each row becomes "stored-time user: text", the time taken from the tooltip rather than
        // the local time shown.
        lines << notes_.item(row, 0)->toolTip() + QLatin1Char(' ') + notes_.item(row, 1)->text() +
                     QStringLiteral(": ") + notes_.item(row, 2)->text();
    }
    return lines;
}

QStringList RecordDetailPane::assignmentLines() const {
    QStringList lines;
    for (int row = 0; row < assignments_.rowCount(); ++row) {
        // Each row becomes "stored-time user: from -> to", where an empty side reads "no asset".
        lines << assignments_.item(row, 0)->toolTip() + QLatin1Char(' ') +
                     assignments_.item(row, 1)->text() + QStringLiteral(": ") +
                     assignments_.item(row, 2)->text() + QStringLiteral(" -> ") +
                     assignments_.item(row, 3)->text();
    }
    return lines;
}

} // namespace varne::records
