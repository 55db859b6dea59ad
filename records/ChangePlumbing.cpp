/*
 * Wires the window's library changes to its session, asset tree, filter bar and message line.
 * setupFor gives LibraryChanges callbacks that read the session and the table selection each time
 * they are called, so the objects they refer to must outlive the setup. Messages from a change are
 * reworded for the window and shown. A finished change makes the tree choose the changed scope and
 * reloads the assets, and also the tests when the filter's scope did not move. Tests dropped on
 * the tree are confirmed, then assigned, moved or taken off their assets.
 */
#include "records/ChangePlumbing.h"

#include "library/RecordLibrary.h"
#include "records/AssetTree.h"
#include "records/LibrarySession.h"
#include "records/MessageBar.h"
#include "records/RecordFilterBar.h"
#include "records/TableSelection.h"
#include "records/WindowWording.h"

#include <QTimer>

namespace varne::records {

LibraryChanges::Setup ChangePlumbing::setupFor(QWidget& window, AssetTree& tree,
                                               const LibrarySession& session,
                                               const TableSelection& selection,
                                               BackgroundJob& jobs) {
    LibraryChanges::Setup setup;
    setup.window = &window;
    setup.tree = &tree;
    // The library to change: none when none is open or it is read-only.
    setup.library = [&session] { return session.changeableLocation(); };
    setup.selectedCount = [&selection] { return selection.count(); };
    setup.selectedTests = [&selection](library::RecordLibrary& writer) {
        return selection.tests(writer);
    };
    setup.takeSelectedTests = [&selection] { return selection.taken(); };
    setup.jobs = &jobs;
    setup.currentTest = [&selection] { return selection.currentFingerprint(); };
    return setup;
}

ChangePlumbing::ChangePlumbing(LibrarySession& session, LibraryChanges& changes, AssetTree& tree,
                               const RecordFilterBar& filterBar, MessageBar& messages,
                               QObject* parent)
    : QObject(parent), session_(session), changes_(changes), tree_(tree), filterBar_(filterBar),
      messages_(messages) {
    connect(&tree_, &AssetTree::testsDropped, this, &ChangePlumbing::testsDropped);
    connect(&changes_, &LibraryChanges::told, this, [this](const QString& text, bool error) {
        messages_.showMessage(error ? MessageBar::Kind::Error : MessageBar::Kind::Information,
                              LibraryRefusalInWindowWords(text));
    });
    connect(&changes_, &LibraryChanges::changed, this, &ChangePlumbing::libraryChanged);
}

void ChangePlumbing::libraryChanged(const AssetScope& scope) {
    const AssetScope before = filterBar_.scope();
    // The tree is read again off the window's thread: the scope is chosen now when the tree
    // has it, and again once the tree shows what the change made.
    tree_.chooseWhenShown(scope);
    session_.reloadAssets();
    // Chooses at once when the tree being shown has the scope; this may change the filter bar's
    // scope, which the check below compares with `before`.
    tree_.choose(scope);
    if (filterBar_.scope() == before) { // the same tests asked for: read again, the row kept
        session_.reloadTests();
    }
}

void ChangePlumbing::testsDropped(const AssetScope& scope, const QStringList& fingerprints,
                                  bool move) {
    // The refusal comes before the deferred step, so no confirmation is asked for a library that
    // cannot change.
    if (session_.readOnly()) {
        messages_.showMessage(
            MessageBar::Kind::Error,
            tr("The library %1 is read-only: nothing was changed.")
                .arg(QString::fromStdString(session_.library()->location().describe())));
        return;
    }
    // After the drop has ended: the change reads the tree again.
    QTimer::singleShot(0, this, [this, scope, fingerprints, move] {
        const auto tests = LibraryChanges::testsOf(fingerprints);
        const auto count = static_cast<std::size_t>(fingerprints.size());
        // A drop on "All tests" matches neither branch and changes nothing.
        if (scope.kind == AssetScope::Kind::Unassigned) {
            if (changes_.confirmTests(tr("Take the %1 dropped tests off their assets?").arg(count),
                                      count)) {
                changes_.unassignTests(tests);
            }
        } else if (scope.kind == AssetScope::Kind::Asset) {
            // `move` picks only the wording here; the flag itself goes on to assignTests.
            if (changes_.confirmTests((move ? tr("Move the %1 dropped tests to %2?")
                                            : tr("Assign the %1 dropped tests to %2?"))
                                          .arg(count)
                                          .arg(scope.path),
                                      count)) {
                changes_.assignTests(scope.path, tests, move);
            }
        }
    });
}

} // namespace varne::records
