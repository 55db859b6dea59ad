#pragma once

#include "assessment/Expectation.h"
#include "library/AssetPath.h"
#include "library/Assets.h"
#include "library/ExpectationFit.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStringList>
#include <QVBoxLayout>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

namespace varne::records {

// The asset editor: a new asset's path (its missing parents are added with it), or an asset's
// path (a new one renames it, with everything below it) and its fields: kind, maker, model,
// serial number, test interval and notes. What the library would refuse as malformed is told
// while typing and keeps OK disabled; what it refuses on applying (an asset already there, a
// path below itself) is told in the dialog, which stays open. An asset edited also shows its
// expectations, numbered as `varne expect --list` numbers them; one added (Add...), changed
// (Edit...: a removal and an addition in one change) or removed is changed in the library at
// once, as the command changes it.
class AssetEditorDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Edit };
    // The dialog's result when "Remove Asset..." was chosen (Edit).
    static constexpr int kRemoveChosen = 2;
    // Makes the change the form holds; gives the library's refusal, empty when it was made.
    using Apply = std::function<QString(const AssetEditorDialog&)>;

    AssetEditorDialog(Mode mode, Apply apply, QWidget* parent = nullptr);

    // Add: the path to start with (the levels above, for an asset below another).
    void setStartPath(const QString& path);
    // Edit: the asset as it is.
    void setAsset(const library::Asset& asset);

    // How the asset's expectations are read and changed: each change gives what it did, or
    // why not.
    struct EditResult {
        bool made = false;
        QString text;
    };
    struct ExpectationEdits {
        // The rules in their order (number 1 first); none, with the reason, when they cannot be
        // read.
        std::function<std::vector<assessment::ExpectationText>(QString& problem)> list;
        std::function<EditResult(const assessment::ExpectationText&)> add;
        std::function<EditResult(std::size_t number)> remove;
        // The expectation of this number changed to a new rule, in one change.
        std::function<EditResult(std::size_t number, const assessment::ExpectationText&)> replace;
        // The tests a new rule may apply to, offered while typing it.
        std::function<library::TestsAtHand()> testsAtHand;
    };
    // Edit: shows the asset's expectations with Add..., Edit... and Remove.
    void setExpectations(ExpectationEdits edits);

    Mode mode() const { return mode_; }
    // The path written; nothing when it is malformed.
    std::optional<library::AssetPath> path() const;
    // Edit: the new path when it differs from the asset's.
    std::optional<library::AssetPath> rename() const;
    // Every field as the form holds it.
    library::AssetChanges changes() const;
    // Why the form cannot be applied; empty when it can.
    QString problem() const;

    QLineEdit& pathEdit() { return path_; }
    QComboBox& kindBox() { return kind_; }
    QLineEdit& makerEdit() { return maker_; }
    QLineEdit& modelEdit() { return model_; }
    QLineEdit& serialEdit() { return serial_; }
    QSpinBox& intervalBox() { return interval_; }
    QPlainTextEdit& notesEdit() { return notes_; }
    QDialogButtonBox& buttons() { return buttons_; }
    QPushButton& removeButton() { return remove_; }
    QString shownProblem() const { return problem_.text(); }
    QListWidget& expectationList() { return expectationList_; }
    QPushButton& addExpectationButton() { return addExpectation_; }
    QPushButton& editExpectationButton() { return editExpectation_; }
    QPushButton& removeExpectationButton() { return removeExpectation_; }
    // What the expectations' changes told, one a line, in order.
    const QStringList& expectationChanges() const { return expectationChanges_; }

    void accept() override;

private:
    void check();
    void showExpectations();
    void addExpectation();
    void editExpectation();
    void removeExpectation();
    // The rule typed in the expectation editor, or none when it was cancelled.
    std::optional<assessment::ExpectationText> askRule(const assessment::ExpectationText* start);
    void tellExpectationChange(const EditResult& result);

    Mode mode_;
    Apply apply_;
    QString originalPath_;

    QVBoxLayout layout_{this};
    QGroupBox fields_{this};
    QFormLayout form_{&fields_};
    QLineEdit path_{&fields_};
    QComboBox kind_{&fields_};
    QLineEdit maker_{&fields_};
    QLineEdit model_{&fields_};
    QLineEdit serial_{&fields_};
    QSpinBox interval_{&fields_};
    QPlainTextEdit notes_{&fields_};
    QGroupBox expectations_{this};
    QVBoxLayout expectationLayout_{&expectations_};
    QListWidget expectationList_{&expectations_};
    QHBoxLayout expectationButtons_;
    QPushButton addExpectation_{&expectations_};
    QPushButton editExpectation_{&expectations_};
    QPushButton removeExpectation_{&expectations_};
    ExpectationEdits expectationEdits_;
    std::vector<assessment::ExpectationText> rules_;
    QStringList expectationChanges_;
    QLabel problem_{this};
    QDialogButtonBox buttons_{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};
    QPushButton remove_{this};
};

} // namespace varne::records
