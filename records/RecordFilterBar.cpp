/*
 * Builds the bar of filter controls and turns their state into a library::RecordFilter whenever
 * filter() is called. Each control's change reaches the one filterChanged signal. Typing in the
 * search box restarts a single-shot timer, so the signal comes once the typing pauses, while
 * Return sends it at once. setDays, setOnlyNew, setKinds and the "Any Date" action block the
 * controls' signals while they change several at once, then emit at most once themselves. The
 * asset scope is kept in scope_ and shown in a bold label with a clear button, both hidden for all
 * tests.
 */
#include "records/RecordFilterBar.h"

#include "records/DatePresets.h"
#include "records/MiddleElidingDelegate.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStyle>
#include <QTimer>

namespace varne::records {

namespace {

// Typing pauses this long before the table follows the search box.
constexpr int kTypingPauseMs = 250;

// Each date edit starts at today and disabled; it is enabled only while its check box is ticked,
// by the toggled connections below or by hand where those are blocked.
void setUpDateEdit(QDateEdit& edit, const QString& name) {
    edit.setDate(QDate::currentDate());
    edit.setCalendarPopup(true);
    edit.setEnabled(false);
    edit.setAccessibleName(name);
}

} // namespace

RecordFilterBar::RecordFilterBar(QWidget* parent) : QWidget(parent) {
    setAccessibleName(tr("Filters"));
    layout_.setContentsMargins(6, 4, 6, 4);
    sinceOn_.setText(tr("&From"));
    setUpDateEdit(since_, tr("First day"));
    untilOn_.setText(tr("&To"));
    setUpDateEdit(until_, tr("Last day"));
    new_.setText(tr("&New in the latest download"));

    QFont bold = scopeLabel_.font();
    bold.setBold(true);
    scopeLabel_.setFont(bold);
    scopeLabel_.setAccessibleName(tr("Asset shown"));
    scopeLabel_.setTextFormat(Qt::PlainText);
    layout_.addWidget(&scopeLabel_);
    clearScope_.setAutoRaise(true);
    clearScope_.setIcon(style()->standardIcon(QStyle::SP_LineEditClearButton));
    clearScope_.setToolTip(tr("Show the tests of every asset"));
    clearScope_.setAccessibleName(tr("Show the tests of every asset"));
    layout_.addWidget(&clearScope_);
    layout_.addSpacing(8);
    // The clear button gives setScope the same empty scope the bar starts with; setScope emits
    // only if the scope was something else.
    connect(&clearScope_, &QToolButton::clicked, this, [this] { setScope({}); });
    // scope_ is already default-constructed, so this only sets the label and the button and emits
    // nothing; no connection to filterChanged exists yet anyway.
    setScope({});

    search_.setPlaceholderText(tr("Search tests (Ctrl+F)"));
    search_.setClearButtonEnabled(true);
    search_.setAccessibleName(tr("Search"));
    search_.setToolTip(
        tr("Tests where every word occurs in the heading, date or result, or is the start of "
           "their ID (6 digits or more)"));
    search_.setMinimumWidth(search_.fontMetrics().averageCharWidth() * 20);
    // Stretch 2 against 1: the search box takes twice the spare width the value range box does.
    layout_.addWidget(&search_, 2);
    layout_.addWidget(&value_, 1);

    kindLabel_.setText(tr("&Kind:"));
    kindLabel_.setBuddy(&kind_);
    kind_.setAccessibleName(tr("Kind"));
    kind_.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout_.addSpacing(8);
    layout_.addWidget(&kindLabel_);
    layout_.addWidget(&kind_);
    // With no kinds yet, only "All kinds" is offered, at index 0, until the library's kinds are
    // set.
    setKinds({});

    verdictLabel_.setText(tr("&Verdict:"));
    verdictLabel_.setBuddy(&verdict_);
    verdict_.setAccessibleName(tr("Verdict"));
    verdict_.setToolTip(tr("Tests of this verdict, as stored for the asset each belongs to"));
    // Index 0 carries no data; filter() reads a verdict only above index 0 and casts the item's
    // int data back to the Verdict.
    verdict_.addItem(tr("All verdicts"));
    for (const auto v :
         {assessment::Verdict::Pass, assessment::Verdict::Fail, assessment::Verdict::NotAssessed}) {
        const std::string_view text = assessment::VerdictText(v);
        verdict_.addItem(QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())),
                         static_cast<int>(v));
    }
    verdict_.setSizeAdjustPolicy(QComboBox::AdjustToContents);
    layout_.addSpacing(8);
    layout_.addWidget(&verdictLabel_);
    layout_.addWidget(&verdict_);

    layout_.addSpacing(8);
    layout_.addWidget(&sinceOn_);
    layout_.addWidget(&since_);
    layout_.addWidget(&untilOn_);
    layout_.addWidget(&until_);
    buildDatePresets();
    layout_.addSpacing(8);
    layout_.addWidget(&new_);
    layout_.addStretch(1);

    typing_.setSingleShot(true);
    typing_.setInterval(kTypingPauseMs);
    // Each keystroke restarts the timer: typing "relay" quickly restarts it five times, and
    // filterChanged comes once, 250 ms after the last key.
    connect(&search_, &QLineEdit::textChanged, &typing_, qOverload<>(&QTimer::start));
    connect(&search_, &QLineEdit::returnPressed, this, [this] {
        // Stopping the pending timer keeps the same text from signalling a second time.
        typing_.stop();
        emit filterChanged();
    });
    connect(&typing_, &QTimer::timeout, this, &RecordFilterBar::filterChanged);
    connect(&value_, &ValueRangeEdit::rangeChanged, this, &RecordFilterBar::filterChanged);
    connect(&kind_, &QComboBox::currentIndexChanged, this, &RecordFilterBar::filterChanged);
    connect(&verdict_, &QComboBox::currentIndexChanged, this, &RecordFilterBar::filterChanged);
    for (auto [check, edit] : {std::pair{&sinceOn_, &since_}, std::pair{&untilOn_, &until_}}) {
        connect(check, &QCheckBox::toggled, edit, &QWidget::setEnabled);
        connect(check, &QCheckBox::toggled, this, &RecordFilterBar::filterChanged);
        // A structured binding cannot be captured by name before C++20, hence the init-capture. A
        // date changed while its box is unticked signals nothing, as filter() does not read that
        // date.
        connect(edit, &QDateEdit::dateChanged, this, [this, check = check] {
            if (check->isChecked()) {
                emit filterChanged();
            }
        });
    }
    connect(&new_, &QCheckBox::toggled, this, &RecordFilterBar::filterChanged);
}

void RecordFilterBar::buildDatePresets() {
    datePresets_.setText(tr("Dates"));
    datePresets_.setAccessibleName(tr("Date ranges"));
    datePresets_.setToolTip(tr("This year, last year, the last 12 months"));
    datePresets_.setPopupMode(QToolButton::InstantPopup);
    datePresets_.setAutoRaise(true);
    QMenu* menu = &datePresetsMenu_;
    // Read when the menu opens: a window left open over New Year offers the new year.
    connect(menu, &QMenu::aboutToShow, this, [this, menu] {
        // Rebuilt on each opening, so the presets follow today's date; clearing first keeps old
        // actions from piling up.
        menu->clear();
        for (const DatePreset& preset : DatePresets(QDate::currentDate())) {
            connect(menu->addAction(preset.name), &QAction::triggered, this,
                    [this, preset] { setDays(preset.first, preset.last); });
        }
        menu->addSeparator();
        connect(menu->addAction(tr("Any Date")), &QAction::triggered, this, [this] {
            // With no date bound ticked the filter already takes any date, so nothing is
            // signalled.
            if (sinceOn_.isChecked() || untilOn_.isChecked()) {
                {
                    // Blocked so that the two toggles signal no filter change each; that also
                    // blocks their setEnabled connection, hence the edits are disabled by hand.
                    const QSignalBlocker a(sinceOn_), b(untilOn_);
                    sinceOn_.setChecked(false);
                    untilOn_.setChecked(false);
                }
                since_.setEnabled(false);
                until_.setEnabled(false);
                emit filterChanged();
            }
        });
    });
    datePresets_.setMenu(menu);
    layout_.addWidget(&datePresets_);
}

void RecordFilterBar::setDays(QDate first, QDate last) {
    {
        // All four are blocked so the dates and ticks change without up to four filterChanged
        // signals; the one signal comes after, and the edits are enabled by hand since the toggled
        // connection was blocked too.
        const QSignalBlocker a(sinceOn_), b(untilOn_), c(since_), d(until_);
        since_.setDate(first);
        until_.setDate(last);
        sinceOn_.setChecked(true);
        untilOn_.setChecked(true);
    }
    since_.setEnabled(true);
    until_.setEnabled(true);
    emit filterChanged();
}

void RecordFilterBar::setKinds(const QStringList& kinds) {
    // The chosen kind is remembered by its text, and only when it is not "All kinds".
    const QString chosen = kind_.currentIndex() > 0 ? kind_.currentText() : QString();
    // Clearing and refilling would otherwise signal a filter change on each index move.
    const QSignalBlocker blocker(kind_);
    kind_.clear();
    kind_.addItem(tr("All kinds"));
    kind_.addItems(kinds);
    const int again = chosen.isEmpty() ? 0 : kind_.findText(chosen);
    // A chosen "Relay" missing from the new kinds is appended at the end, so the filter shown
    // still matches the filter applied.
    if (!chosen.isEmpty() && again < 0) {
        kind_.addItem(chosen); // a kind no longer present stays chosen until changed
    }
    // findText now finds the kind either among those listed or as the one appended.
    kind_.setCurrentIndex(chosen.isEmpty() ? 0 : kind_.findText(chosen));
}

library::RecordFilter RecordFilterBar::filter() const {
    library::RecordFilter filter;
    // Surrounding spaces are dropped, so a search of only spaces is empty.
    filter.search = search_.text().trimmed().toStdString();
    if (value_.range()) {
        filter.values.push_back(*value_.range());
    }
    if (kind_.currentIndex() > 0) {
        filter.kind = kind_.currentText().toStdString();
    }
    if (verdict_.currentIndex() > 0) {
        filter.verdict = static_cast<assessment::Verdict>(verdict_.currentData().toInt());
    }
    if (sinceOn_.isChecked()) {
        filter.since = since_.date();
    }
    if (untilOn_.isChecked()) {
        filter.until = until_.date();
    }
    filter.onlyNew = new_.isChecked();
    // The path goes into the filter only for an asset scope; "unassigned" is a flag of its own,
    // and all tests set neither.
    filter.asset = scope_.kind == AssetScope::Kind::Asset ? scope_.path.toStdString() : "";
    filter.unassigned = scope_.kind == AssetScope::Kind::Unassigned;
    return filter;
}

void RecordFilterBar::setScope(const AssetScope& scope) {
    // Compared before scope_ is overwritten, so setting the same scope again signals nothing.
    const bool changed = scope != scope_;
    scope_ = scope;
    // A deep path would widen the bar past a laptop's screen: its middle gives way, as the table's
    // asset column does, and the tooltip has it whole.
    const QFontMetrics metrics = scopeLabel_.fontMetrics();
    // With an average character 7 pixels wide, the label gets 224 pixels, and the path gets those
    // less the width of "Asset: ".
    const int widest = metrics.averageCharWidth() * 32;
    // The asset's own name stays whole, as in the table's asset column.
    scopeLabel_.setText(
        scope_.kind == AssetScope::Kind::Asset
            ? tr("Asset: %1")
                  .arg(ElidedAssetPath(
                      scope_.path, metrics,
                      widest - metrics.horizontalAdvance(tr("Asset: %1").arg(QString()))))
            : metrics.elidedText(scopeText(), Qt::ElideMiddle, widest));
    scopeLabel_.setToolTip(scope_.kind == AssetScope::Kind::Asset
                               ? tr("The tests of %1 and of the assets below it").arg(scope_.path)
                               : scopeText());
    scopeLabel_.setVisible(scope_.kind != AssetScope::Kind::AllTests);
    clearScope_.setVisible(scope_.kind != AssetScope::Kind::AllTests);
    if (changed) {
        emit filterChanged();
    }
}

QString RecordFilterBar::scopeText() const {
    switch (scope_.kind) {
    case AssetScope::Kind::Unassigned:
        return tr("Unassigned tests");
    case AssetScope::Kind::Asset:
        return tr("Asset: %1").arg(scope_.path);
    case AssetScope::Kind::AllTests:
        break;
    }
    return tr("All tests");
}

void RecordFilterBar::focusSearch() {
    // The shortcut reason lets the line edit treat the focus as coming from Ctrl+F; selecting the
    // text lets typing replace the old search.
    search_.setFocus(Qt::ShortcutFocusReason);
    search_.selectAll();
}

void RecordFilterBar::clear() {
    // The same reset as showOnlyNew, with "new in the latest download" unticked.
    setOnlyNew(false);
}

void RecordFilterBar::showOnlyNew() {
    setOnlyNew(true);
}

void RecordFilterBar::setOnlyNew(bool onlyNew) {
    {
        // Every control it resets is blocked, so the reset signals once, at its end.
        const QSignalBlocker a(search_), b(kind_), c(sinceOn_), d(untilOn_), e(new_), f(verdict_);
        search_.clear();
        value_.clearRange();
        kind_.setCurrentIndex(0);
        verdict_.setCurrentIndex(0);
        sinceOn_.setChecked(false);
        untilOn_.setChecked(false);
        since_.setEnabled(false);
        until_.setEnabled(false);
        new_.setChecked(onlyNew);
    }
    // Reset directly rather than through setScope, which would signal a second time; the label and
    // the button are hidden by hand for the same reason.
    scope_ = {};
    scopeLabel_.hide();
    clearScope_.hide();
    // A search still waiting on its pause would otherwise signal after the reset with text already
    // cleared.
    typing_.stop();
    emit filterChanged();
}

} // namespace varne::records
