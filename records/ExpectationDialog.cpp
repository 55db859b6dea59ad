/*
 * Edits one expectation of an asset and checks it on every keystroke. text() gathers the fields,
 * and problem() and check() pass them to MakeExpectation. A well-formed rule is then fitted to the
 * tests at hand, which finds unit misfits and warnings. check() shows the outcome and enables OK
 * only when nothing blocks the rule. offerQuantities() refills the quantity completer whenever the
 * test kind changes.
 */
#include "records/ExpectationDialog.h"

#include "records/PaletteColours.h"

#include <QPushButton>
#include <optional>
#include <string>

namespace varne::records {

namespace {

// An empty field becomes not given, and any other text, spaces included, is passed on as typed.
std::optional<std::string> given(const QLineEdit& edit) {
    if (edit.text().isEmpty()) {
        return std::nullopt;
    }
    return edit.text().toStdString();
}

} // namespace

ExpectationDialog::ExpectationDialog(const QString& assetPath, library::TestsAtHand tests,
                                     QWidget* parent)
    : QDialog(parent), tests_(std::move(tests)) {
    setWindowTitle(tr("New Expectation of %1").arg(assetPath));
    QStringList kinds;
    for (const auto& kind : tests_.kinds) {
        kinds << QString::fromStdString(kind.heading);
    }
    // Several tests can share a heading, and each heading is offered once.
    kinds.removeDuplicates();
    kinds_.setStringList(kinds);
    // Both completers get the same settings: they match anywhere in a name and ignore case.
    for (QCompleter* completer : {&kindCompleter_, &quantityCompleter_}) {
        completer->setCaseSensitivity(Qt::CaseInsensitive);
        completer->setFilterMode(Qt::MatchContains);
        completer->setCompletionMode(QCompleter::UnfilteredPopupCompletion);
    }
    testKind_.setCompleter(&kindCompleter_);
    quantity_.setCompleter(&quantityCompleter_);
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
    warning_.setWordWrap(true);
    warning_.setAccessibleName(tr("Warning"));
    warning_.hide();
    layout_.addWidget(&warning_);
    layout_.addWidget(&buttons_);
    connect(&buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    // Every edit re-checks the rule, so the message and OK follow the typing. The test kind edit
    // also narrows the quantities offered.
    for (QLineEdit* edit : {&testKind_, &quantity_, &nominal_, &tolerance_, &min_, &max_}) {
        connect(edit, &QLineEdit::textChanged, this, &ExpectationDialog::check);
    }
    connect(&testKind_, &QLineEdit::textChanged, this, &ExpectationDialog::offerQuantities);
    testKind_.setFocus();
    // These run once by hand because the connections fire only on changes. The dialog must start
    // with the quantities of every kind and with OK set for the blank rule.
    offerQuantities();
    check();
}

void ExpectationDialog::setRule(const assessment::ExpectationText& rule) {
    setWindowTitle(tr("Change an Expectation"));
    // Each setText emits textChanged, which re-runs check() and, for the test kind,
    // offerQuantities(). The dialog therefore reflects the loaded rule without a further call. A
    // field the rule does not give is emptied.
    testKind_.setText(QString::fromStdString(rule.testKind));
    quantity_.setText(QString::fromStdString(rule.quantity));
    nominal_.setText(QString::fromStdString(rule.nominal.value_or("")));
    tolerance_.setText(QString::fromStdString(rule.tolerance.value_or("")));
    min_.setText(QString::fromStdString(rule.min.value_or("")));
    max_.setText(QString::fromStdString(rule.max.value_or("")));
}

// The quantities of the kinds the test kind typed matches (of every kind while none is typed).
void ExpectationDialog::offerQuantities() {
    QStringList names;
    for (const std::string& name :
         library::QuantitiesOfKind(tests_, testKind_.text().toStdString())) {
        names << QString::fromStdString(name);
    }
    quantities_.setStringList(names);
}

assessment::ExpectationText ExpectationDialog::text() const {
    // The aggregate takes the test kind and quantity as typed, then the four optional fields
    // through given().
    return {testKind_.text().toStdString(),
            quantity_.text().toStdString(),
            given(nominal_),
            given(tolerance_),
            given(min_),
            given(max_)};
}

QString ExpectationDialog::problem() const {
    const auto rule = assessment::MakeExpectation(text());
    // An empty string means MakeExpectation accepted the rule; otherwise its error is the reason.
    return rule ? QString() : QString::fromStdString(rule.error());
}

void ExpectationDialog::check() {
    // Nothing typed yet is not yet a fault worth a warning.
    const bool blank = testKind_.text().isEmpty() && quantity_.text().isEmpty() &&
                       nominal_.text().isEmpty() && tolerance_.text().isEmpty() &&
                       min_.text().isEmpty() && max_.text().isEmpty();
    // A malformed rule stops here with its reason. A well-formed one is built again and fitted to
    // the tests, where a unit misfit becomes the reason and warnings are gathered.
    QString text = problem();
    QStringList warnings;
    if (text.isEmpty()) {
        const auto rule = assessment::MakeExpectation(this->text());
        const library::ExpectationFit fit = library::FitIn(tests_, *rule);
        text = QString::fromStdString(library::UnitMisfit(fit, *rule));
        for (const std::string& warning : library::ExpectationWarnings(fit, *rule)) {
            warnings << QString::fromStdString(warning);
        }
    }
    // While every field is blank the reason is hidden, yet OK still follows it, so a blank rule
    // that MakeExpectation rejects leaves OK disabled with no message shown.
    problem_.setText(blank ? QString() : text);
    problem_.setVisible(!blank && !text.isEmpty());
    // Several warnings are shown on one line, joined by semicolons.
    warning_.setText(tr("Warning: %1").arg(warnings.join(QStringLiteral("; "))));
    warning_.setVisible(!warnings.isEmpty());
    buttons_.button(QDialogButtonBox::Ok)->setEnabled(text.isEmpty());
}

} // namespace varne::records
