#pragma once

#include "assessment/Expectation.h"
#include "library/ExpectationFit.h"

#include <QCompleter>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QStringListModel>
#include <QVBoxLayout>

namespace varne::records {

// A new expectation of an asset, its fields those of `varne expect`: the test kind (a part of
// the tests' heading), the quantity, and a nominal with its tolerance, a minimum, a maximum or
// several of them. The kinds of the tests at hand and the quantities they report are offered
// while typing. A malformed rule, or one in a unit the tests never report its quantity in, is
// told with the reason the command gives and keeps OK disabled; a rule that can match nothing
// yet is told as a warning.
class ExpectationDialog : public QDialog {
    Q_OBJECT
public:
    ExpectationDialog(const QString& assetPath, library::TestsAtHand tests,
                      QWidget* parent = nullptr);

    // Starts from an expectation the asset has: the dialog changes it.
    void setRule(const assessment::ExpectationText& rule);

    // The rule as typed; a field left empty is not given.
    assessment::ExpectationText text() const;
    // Why the rule cannot be added; empty when it can.
    QString problem() const;

    QLineEdit& testKindEdit() { return testKind_; }
    QLineEdit& quantityEdit() { return quantity_; }
    QLineEdit& nominalEdit() { return nominal_; }
    QLineEdit& toleranceEdit() { return tolerance_; }
    QLineEdit& minEdit() { return min_; }
    QLineEdit& maxEdit() { return max_; }
    QDialogButtonBox& buttons() { return buttons_; }
    QString shownProblem() const { return problem_.text(); }
    QString shownWarning() const { return warning_.isVisible() ? warning_.text() : QString(); }
    // The test kinds and the quantities offered as they stand.
    QStringList offeredKinds() const { return kinds_.stringList(); }
    QStringList offeredQuantities() const { return quantities_.stringList(); }

private:
    void check();
    void offerQuantities();

    library::TestsAtHand tests_;
    QStringListModel kinds_;
    QStringListModel quantities_;
    QCompleter kindCompleter_{&kinds_};
    QCompleter quantityCompleter_{&quantities_};

    QVBoxLayout layout_{this};
    QFormLayout form_;
    QLineEdit testKind_{this};
    QLineEdit quantity_{this};
    QLineEdit nominal_{this};
    QLineEdit tolerance_{this};
    QLineEdit min_{this};
    QLineEdit max_{this};
    QLabel problem_{this};
    QLabel warning_{this};
    QDialogButtonBox buttons_{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};
};

} // namespace varne::records
