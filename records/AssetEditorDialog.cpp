/*
 * Implements the asset editor. The constructor lays out the fields and connects every edit to
 * check, which asks problem (the path parsed first, then AssetChangesProblem on the fields) and
 * enables OK only when there is none. accept checks again and calls apply_, keeping the dialog
 * open with any refusal. The expectations group shows only in Edit mode, after setExpectations.
 * Its Add, Edit and Remove go through the ExpectationEdits callbacks, and each result passes
 * through tellExpectationChange, which records or shows it and reloads the list. List rows count
 * from 0; the callbacks take numbers from 1.
 */
#include "records/AssetEditorDialog.h"

#include "library/Expectations.h"
#include "records/AssetKindLabel.h"
#include "records/ExpectationDialog.h"
#include "records/PaletteColours.h"

#include <QApplication>
#include <algorithm>

namespace varne::records {

AssetEditorDialog::AssetEditorDialog(Mode mode, Apply apply, QWidget* parent)
    : QDialog(parent), mode_(mode), apply_(std::move(apply)) {
    setWindowTitle(mode == Mode::Add ? tr("New Asset") : tr("Edit Asset"));
    fields_.setTitle(tr("Asset"));
    fields_.setFlat(true);
    layout_.addWidget(&fields_);

    path_.setPlaceholderText(tr("North Substation/Bay 3/Feeder relay"));
    path_.setToolTip(tr("1 to %1 levels separated by \"/\"; every level is an asset of its own, "
                        "matched ignoring case")
                         .arg(library::AssetPath::kMostLevels));
    path_.setAccessibleName(tr("Path"));
    // Wide enough for about 48 average characters.
    path_.setMinimumWidth(path_.fontMetrics().averageCharWidth() * 48);
    form_.addRow(tr("&Path:"), &path_);

    // The first item carries an empty string, so choosing it gives changes() an empty kind, and
    // setAsset falls back to it for a kind not listed.
    kind_.addItem(tr("(none)"), QString());
    for (const std::string& kind : library::AssetKinds()) {
        kind_.addItem(AssetKindLabel(kind), QString::fromStdString(kind));
    }
    kind_.setAccessibleName(tr("Kind"));
    form_.addRow(tr("&Kind:"), &kind_);
    maker_.setAccessibleName(tr("Maker"));
    form_.addRow(tr("&Maker:"), &maker_);
    model_.setAccessibleName(tr("Model"));
    form_.addRow(tr("M&odel:"), &model_);
    serial_.setAccessibleName(tr("Serial number"));
    form_.addRow(tr("&Serial number:"), &serial_);
    // 0 shows as "None"; setAsset shows an asset without an interval as 0, and changes() passes 0
    // on as it is.
    interval_.setRange(0, library::kLongestIntervalMonths);
    interval_.setSpecialValueText(tr("None"));
    interval_.setSuffix(tr(" months"));
    interval_.setAccessibleName(tr("Test interval in months"));
    interval_.setToolTip(tr("The asset is due this many months after its latest test"));
    form_.addRow(tr("Test &interval:"), &interval_);
    notes_.setTabChangesFocus(true);
    notes_.setAccessibleName(tr("Notes"));
    // Exactly four lines tall: four line spacings, plus the document margin above and below, plus
    // the frame on both sides.
    notes_.setFixedHeight(notes_.fontMetrics().lineSpacing() * 4 +
                          2 * static_cast<int>(notes_.document()->documentMargin()) +
                          2 * notes_.frameWidth());
    form_.addRow(tr("&Notes:"), &notes_);

    expectations_.setTitle(tr("Expectations"));
    expectations_.setFlat(true);
    expectations_.setToolTip(tr("What the asset's tests should measure; a change is made at "
                                "once, and verdicts change when tests are assessed again"));
    expectationList_.setAccessibleName(tr("Expectations"));
    expectationList_.setMinimumHeight(expectationList_.fontMetrics().lineSpacing() * 4);
    expectationLayout_.addWidget(&expectationList_);
    addExpectation_.setText(tr("&Add..."));
    addExpectation_.setToolTip(tr("Add an expectation to the asset"));
    editExpectation_.setText(tr("&Edit..."));
    editExpectation_.setToolTip(tr("Change the expectation chosen: the old rule stays with the "
                                   "verdicts that used it"));
    removeExpectation_.setText(tr("Remo&ve"));
    removeExpectation_.setToolTip(tr("Remove the expectation chosen"));
    expectationButtons_.addWidget(&addExpectation_);
    expectationButtons_.addWidget(&editExpectation_);
    expectationButtons_.addWidget(&removeExpectation_);
    expectationButtons_.addStretch(1);
    expectationLayout_.addLayout(&expectationButtons_);
    layout_.addWidget(&expectations_);
    // Hidden until setExpectations shows it, and then only in Edit mode.
    expectations_.hide();
    connect(&addExpectation_, &QPushButton::clicked, this, &AssetEditorDialog::addExpectation);
    connect(&removeExpectation_, &QPushButton::clicked, this,
            &AssetEditorDialog::removeExpectation);
    // Both buttons follow whether a row is chosen.
    connect(&expectationList_, &QListWidget::currentRowChanged, this, [this](int row) {
        removeExpectation_.setEnabled(row >= 0);
        editExpectation_.setEnabled(row >= 0);
    });
    connect(&editExpectation_, &QPushButton::clicked, this, &AssetEditorDialog::editExpectation);
    // Activating a row (double-click or Enter) edits it.
    connect(&expectationList_, &QListWidget::itemActivated, this, [this] { editExpectation(); });

    SetUpProblemLabel(problem_);
    layout_.addWidget(&problem_);

    if (mode == Mode::Edit) {
        remove_.setText(tr("&Remove Asset..."));
        remove_.setToolTip(tr("Remove the asset and the assets below it (refused while tests "
                              "belong to them)"));
        buttons_.addButton(&remove_, QDialogButtonBox::DestructiveRole);
        // Closes with result 2, apart from Rejected (0) and Accepted (1).
        connect(&remove_, &QPushButton::clicked, this, [this] { done(kRemoveChosen); });
    } else {
        remove_.hide();
    }
    layout_.addWidget(&buttons_);
    // Routed to the overridden accept, which validates and applies before closing.
    connect(&buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : {&path_, &maker_, &model_, &serial_}) {
        connect(edit, &QLineEdit::textChanged, this, &AssetEditorDialog::check);
    }
    connect(&kind_, &QComboBox::currentIndexChanged, this, &AssetEditorDialog::check);
    connect(&interval_, &QSpinBox::valueChanged, this, &AssetEditorDialog::check);
    connect(&notes_, &QPlainTextEdit::textChanged, this, &AssetEditorDialog::check);
    path_.setFocus();
    // Run once here so that the problem line and OK match the form as it starts.
    check();
}

void AssetEditorDialog::setStartPath(const QString& path) {
    path_.setText(path);
}

void AssetEditorDialog::setAsset(const library::Asset& asset) {
    // Kept to tell a rename in rename() and to give the expectation editor its asset.
    originalPath_ = QString::fromStdString(asset.path);
    path_.setText(originalPath_);
    const int kind = kind_.findData(QString::fromStdString(asset.kind));
    kind_.setCurrentIndex(kind >= 0 ? kind : 0);
    maker_.setText(QString::fromStdString(asset.maker));
    model_.setText(QString::fromStdString(asset.model));
    serial_.setText(QString::fromStdString(asset.serial));
    interval_.setValue(asset.intervalMonths.value_or(0));
    notes_.setPlainText(QString::fromStdString(asset.notes));
    check();
}

std::optional<library::AssetPath> AssetEditorDialog::path() const {
    std::string ignored;
    return library::AssetPath::parse(path_.text().toStdString(), ignored);
}

std::optional<library::AssetPath> AssetEditorDialog::rename() const {
    // The trimmed text must equal the original exactly: "Bay 3 " for "Bay 3" is no rename, but
    // "bay 3" is one.
    if (mode_ != Mode::Edit || path_.text().trimmed() == originalPath_) {
        return std::nullopt;
    }
    return path();
}

library::AssetChanges AssetEditorDialog::changes() const {
    library::AssetChanges changes;
    changes.kind = kind_.currentData().toString().toStdString();
    changes.maker = maker_.text().toStdString();
    changes.model = model_.text().toStdString();
    changes.serial = serial_.text().toStdString();
    changes.intervalMonths = interval_.value();
    changes.notes = notes_.toPlainText().toStdString();
    return changes;
}

QString AssetEditorDialog::problem() const {
    std::string error;
    // A path problem hides any field problem; only one is shown at a time.
    if (!library::AssetPath::parse(path_.text().toStdString(), error)) {
        return QString::fromStdString(error);
    }
    return QString::fromStdString(library::AssetChangesProblem(changes()));
}

void AssetEditorDialog::check() {
    const QString text = problem();
    problem_.setText(text);
    problem_.setVisible(!text.isEmpty());
    buttons_.button(QDialogButtonBox::Ok)->setEnabled(text.isEmpty());
}

void AssetEditorDialog::accept() {
    // accept can be reached without the OK button, so the form is checked again.
    if (!problem().isEmpty()) {
        return;
    }
    // With no apply_ given, the change counts as made.
    const QString refusal = apply_ ? apply_(*this) : QString();
    if (!refusal.isEmpty()) {
        problem_.setText(refusal);
        problem_.show();
        return;
    }
    QDialog::accept();
}

void AssetEditorDialog::setExpectations(ExpectationEdits edits) {
    expectationEdits_ = std::move(edits);
    // In Add mode the edits are kept but the group stays hidden.
    expectations_.setVisible(mode_ == Mode::Edit);
    showExpectations();
}

void AssetEditorDialog::showExpectations() {
    // The chosen row is restored after the reload and clamped to the new list. Row 4 with 3 rows
    // left becomes row 2; with no rows left it becomes -1, so no row is chosen.
    const int chosen = expectationList_.currentRow();
    expectationList_.clear();
    rules_.clear();
    if (expectationEdits_.list) {
        QString problem;
        // rules_ stays row for row with the list, so editExpectation can take the old rule from
        // it.
        rules_ = expectationEdits_.list(problem);
        std::size_t n = 0;
        for (const assessment::ExpectationText& rule : rules_) {
            expectationList_.addItem(QStringLiteral("%1 | %2").arg(++n).arg(
                QString::fromStdString(library::ExpectationLine(rule))));
        }
        if (!problem.isEmpty()) {
            problem_.setText(problem);
            problem_.show();
        }
    }
    expectationList_.setCurrentRow(std::min(chosen, expectationList_.count() - 1));
    removeExpectation_.setEnabled(expectationList_.currentRow() >= 0);
    // Edit also needs a replace callback, so the constructor's row handler alone does not decide
    // it.
    editExpectation_.setEnabled(expectationList_.currentRow() >= 0 &&
                                static_cast<bool>(expectationEdits_.replace));
}

std::optional<assessment::ExpectationText>
AssetEditorDialog::askRule(const assessment::ExpectationText* start) {
    // originalPath_ is empty in Add mode; without a testsAtHand callback, no tests are offered.
    ExpectationDialog dialog(originalPath_,
                             expectationEdits_.testsAtHand ? expectationEdits_.testsAtHand()
                                                           : library::TestsAtHand{},
                             this);
    if (start != nullptr) {
        dialog.setRule(*start);
    }
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.text();
}

void AssetEditorDialog::addExpectation() {
    if (!expectationEdits_.add) {
        return;
    }
    const auto rule = askRule(nullptr);
    if (!rule) {
        return;
    }
    tellExpectationChange(expectationEdits_.add(*rule));
    // The added rule is chosen, taken to be the last row.
    expectationList_.setCurrentRow(expectationList_.count() - 1);
}

void AssetEditorDialog::editExpectation() {
    const int row = expectationList_.currentRow();
    // The row is checked against rules_ as well, since the list and rules_ are refilled together.
    if (!expectationEdits_.replace || row < 0 || static_cast<std::size_t>(row) >= rules_.size()) {
        return;
    }
    const assessment::ExpectationText old = rules_[static_cast<std::size_t>(row)];
    const auto rule = askRule(&old);
    if (!rule) {
        return;
    }
    // The 0-based row plus 1 gives the expectation's number, as the callbacks count.
    tellExpectationChange(expectationEdits_.replace(static_cast<std::size_t>(row) + 1, *rule));
    expectationList_.setCurrentRow(expectationList_.count() - 1); // the changed one comes last
}

void AssetEditorDialog::removeExpectation() {
    const int row = expectationList_.currentRow();
    if (!expectationEdits_.remove || row < 0) {
        return;
    }
    // The selection is clamped by showExpectations once the row is gone.
    tellExpectationChange(expectationEdits_.remove(static_cast<std::size_t>(row) + 1));
}

void AssetEditorDialog::tellExpectationChange(const EditResult& result) {
    if (result.made) {
        // Only changes that were made are recorded, and check runs again on the form.
        expectationChanges_ << result.text;
        check();
    } else {
        problem_.setText(result.text);
        problem_.show();
    }
    // The list is read again even after a refusal, so what is shown matches the library.
    showExpectations();
}

} // namespace varne::records
