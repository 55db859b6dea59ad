#pragma once

#include "library/Assignments.h"
#include "library/LibraryLocation.h"
#include "library/TestKey.h"
#include "records/AssetEditorDialog.h"
#include "records/AssetTreeModel.h"
#include "records/UndoCommands.h"

#include <QAction>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUndoStack>
#include <cstddef>
#include <functional>
#include <optional>
#include <vector>

class QWidget;

namespace varne::records {

class AssetTree;
class BackgroundJob;

// The records window's changes of the library, each made as `varne asset`, `varne assign`,
// `varne unassign`, `varne note` and `varne assess` make it, on a connection of its own: a new
// asset (or one below the asset chosen), the asset chosen edited, renamed or removed, the selected
// tests assigned to an asset ("Assign to...", or dropped on the tree) or taken off their assets, a
// note added to the current test, the selected tests assessed again. Each tells what it did, or why
// not; after a change the window reads the library again.
class LibraryChanges : public QObject {
    Q_OBJECT
public:
    // Which tests a change takes, looked up in the library it changes.
    using TestChoice = std::function<std::vector<library::TestKey>(library::RecordLibrary&)>;
    // The tests of these fingerprints (those the library holds).
    static TestChoice testsOf(const QStringList& fingerprints);

    struct Setup {
        QWidget* window = nullptr; // the dialogs' parent
        AssetTree* tree = nullptr;
        // The library open; none when none is.
        std::function<std::optional<library::LibraryLocation>()> library;
        // The selected rows: how many, and their tests.
        std::function<std::size_t()> selectedCount;
        TestChoice selectedTests;
        // The same taken now, for a job on another thread.
        std::function<TestChoice()> takeSelectedTests;
        // Runs the long changes (assessing many tests) off the window's thread.
        BackgroundJob* jobs = nullptr;
        // The fingerprint of the current row; empty for none.
        std::function<QString()> currentTest;
    };

    explicit LibraryChanges(Setup setup, QObject* parent = nullptr);

    QAction& newAsset() { return newAsset_; }
    QAction& newAssetBelow() { return newAssetBelow_; }
    QAction& editAsset() { return editAsset_; }
    QAction& removeAsset() { return removeAsset_; }
    QAction& assignTo() { return assignTo_; }
    QAction& unassign() { return unassign_; }
    QAction& addNote() { return addNote_; }
    QAction& assessAgain() { return assessAgain_; }
    // Edit > Undo and Redo of the window's changes; each asks first when it takes more than one
    // test.
    QAction& undo() { return undo_; }
    QAction& redo() { return redo_; }
    QUndoStack& undoStack() { return undoStack_; }
    // Asks whether to change `count` tests ("Assign 8 tests to ...?"); true at once for one.
    bool confirmTests(const QString& question, std::size_t count);

    // Assigns the tests to the asset of `path`, moving those of other assets only with `move`;
    // takes tests off their assets. Each can be undone.
    void assignTests(const QString& path, const TestChoice& tests, bool move);
    void unassignTests(const TestChoice& tests);

    // Enables the actions that have something to work on.
    void updateActions();
    // While a job runs the changes that would start another are off.
    void setJobRunning(bool running);

signals:
    // The library changed: to be read again, `scope` chosen in the tree.
    void changed(const AssetScope& scope);
    void told(const QString& text, bool error);

private:
    void addAsset(bool below);
    void edit();
    void remove();
    void assignSelected();
    void note();
    void assessSelected();
    void undoOrRedo(bool undo);
    void pushTestMoves(const QString& text, std::vector<library::TestMove> moves);
    // How the asset editor lists, adds and removes the expectations of the asset of `path`.
    // After the asset's expectations changed: asks whether to assess its tests again, and does
    // it as a job and an undoable change.
    void offerAssessAgain(const library::LibraryLocation& location, const library::Asset& asset);
    AssetEditorDialog::ExpectationEdits expectationEdits(const library::LibraryLocation& location,
                                                         const QString& path);
    UndoContext undoContext();

    Setup setup_;
    bool jobRunning_ = false;
    QAction newAsset_{this};
    QAction newAssetBelow_{this};
    QAction editAsset_{this};
    QAction removeAsset_{this};
    QAction assignTo_{this};
    QAction unassign_{this};
    QAction addNote_{this};
    QAction assessAgain_{this};
    QAction undo_{this};
    QAction redo_{this};
    QUndoStack undoStack_{this}; // after its actions: gone first, it tells them as it goes
};

} // namespace varne::records
