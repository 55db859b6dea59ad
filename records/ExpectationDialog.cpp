#include "records/ExpectationDialog.h"

#include "records/PaletteColours.h"

#include <QPushButton>
#include <optional>
#include <string>

namespace varne::records {

namespace {

std::optional<std::string> given(const QLineEdit& edit) {
    if (edit.text().isEmpty()) {
        return std::nullopt;
    }
    return edit.text().toStdString();
}

} // namespace

ExpectationDialog::ExpectationDialog(const QString& assetPath, QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("New Expectation of %1").arg(assetPath));
    layout_.addLayout(&form_);
    testKind_.setPlaceholderText(tr("Pick Up"));
    testKind_.setToolTip(tr("The tests it applies to: a part of their heading, case ignored"));
    testKind_.setAccessibleName(tr("Test kind"));
    form_.addRow(tr("&Test kind:"), &testKind_);
    quantity_.setPlaceholderText(tr("Pick up"));
    quantity_.setToolTip(tr("The quantity checked, as the tests name it: Pick up, Drop off, "
                            "Ratio, Trip Time, Knee voltage ..., case ignored"));
    quantity_.setAccessibleName(tr("Quantity"));
    form_.addRow(tr("&Quantity:"), &quantity_);
    nominal_.setPlaceholderText(tr("1.0A"));
    nominal_.setToolTip(tr("A number with an optional unit; with a tolerance"));
    nominal_.setAccessibleName(tr("Nominal"));
    form_.addRow(tr("&Nominal:"), &nominal_);
    tolerance_.setPlaceholderText(tr("5%,30ms"));
    tolerance_.setToolTip(tr("How far from the nominal a value may lie: a percentage, an "
                             "amount, or both (the larger counts)"));
    tolerance_.setAccessibleName(tr("Tolerance"));
    form_.addRow(tr("T&olerance:"), &tolerance_);
    min_.setPlaceholderText(tr("0.9A"));
    min_.setAccessibleName(tr("Minimum"));
    form_.addRow(tr("M&inimum:"), &min_);
    max_.setPlaceholderText(tr("1.1A"));
    max_.setAccessibleName(tr("Maximum"));
    form_.addRow(tr("M&aximum:"), &max_);

    SetUpProblemLabel(problem_);
    layout_.addWidget(&problem_);
    layout_.addWidget(&buttons_);
    connect(&buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    for (QLineEdit* edit : {&testKind_, &quantity_, &nominal_, &tolerance_, &min_, &max_}) {
        connect(edit, &QLineEdit::textChanged, this, &ExpectationDialog::check);
    }
    testKind_.setFocus();
    check();
}

assessment::ExpectationText ExpectationDialog::text() const {
    return {testKind_.text().toStdString(),
            quantity_.text().toStdString(),
            given(nominal_),
            given(tolerance_),
            given(min_),
            given(max_)};
}

QString ExpectationDialog::problem() const {
    const auto rule = assessment::MakeExpectation(text());
    return rule ? QString() : QString::fromStdString(rule.error());
}

void ExpectationDialog::check() {
    // Nothing typed yet is not yet a fault worth a warning.
    const bool blank = testKind_.text().isEmpty() && quantity_.text().isEmpty() &&
                       nominal_.text().isEmpty() && tolerance_.text().isEmpty() &&
                       min_.text().isEmpty() && max_.text().isEmpty();
    const QString text = problem();
    problem_.setText(blank ? QString() : text);
    problem_.setVisible(!blank && !text.isEmpty());
    buttons_.button(QDialogButtonBox::Ok)->setEnabled(text.isEmpty());
}

} // namespace varne::records
