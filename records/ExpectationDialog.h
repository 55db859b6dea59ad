#pragma once

#include "assessment/Expectation.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace varne::records {

// A new expectation of an asset, its fields those of `varne expect`: the test kind (a part of
// the tests' heading), the quantity, and a nominal with its tolerance, a minimum, a maximum or
// several of them. A malformed rule is told while typing, with the reason the command gives,
// and keeps OK disabled.
class ExpectationDialog : public QDialog {
    Q_OBJECT
public:
    explicit ExpectationDialog(const QString& assetPath, QWidget* parent = nullptr);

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

private:
    void check();

    QVBoxLayout layout_{this};
    QFormLayout form_;
    QLineEdit testKind_{this};
    QLineEdit quantity_{this};
    QLineEdit nominal_{this};
    QLineEdit tolerance_{this};
    QLineEdit min_{this};
    QLineEdit max_{this};
    QLabel problem_{this};
    QDialogButtonBox buttons_{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};
};

} // namespace varne::records
