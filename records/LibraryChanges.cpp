/*
 * Carries out the window's edits of the library behind its QActions: assets added, edited and
 * removed; tests assigned, unassigned and given notes; expectations changed; and tests assessed
 * again. Each edit runs through EditLibrary on a connection opened for that edit. A successful
 * edit is pushed onto undoStack_ as a command built from undoContext, then announced through the
 * told and changed signals. Assessing runs as a job on setup_.jobs, and the function the job
 * returns carries out what is told afterwards. The actions' enabled states are recomputed only in
 * updateActions, which the constructor and setJobRunning call.
 */
#include "records/LibraryChanges.h"

#include "base/LoginName.h"
#include "library/Assessing.h"
#include "library/AssetPath.h"
#include "library/AssignmentText.h"
#include "library/Assignments.h"
#include "library/EditRefused.h"
#include "library/ExpectationFit.h"
#include "library/Expectations.h"
#include "library/LibraryError.h"
#include "library/Notes.h"
#include "library/RecordLibrary.h"
#include "library/TestKey.h"
#include "library/VerdictSnapshot.h"
#include "records/AssetEditorDialog.h"
#include "records/AssetTree.h"
#include "records/AssignDialog.h"
#include "records/BackgroundJob.h"
#include "records/LibraryEdit.h"
#include "records/NoteDialog.h"
#include "records/UndoCommands.h"
#include "records/WindowWording.h"
#include "report/model/RecordFingerprint.h"

#include <QApplication>
#include <QMessageBox>
#include <QStyle>
#include <exception>
#include <string>
#include <vector>

namespace varne::records {

namespace {

// A path that fails to parse becomes an EditRefused carrying the parser's message, so an
// unreadable path is refused like any other edit.
library::AssetPath pathOf(const QString& text) {
    std::string error;
    auto path = library::AssetPath::parse(text.toStdString(), error);
    if (!path) {
        throw library::EditRefused(error);
    }
    return *std::move(path);
}

// Removes every trailing newline: "a\n\n" becomes "a".
QString withoutLastLineEnd(QString text) {
    while (text.endsWith(QLatin1Char('\n'))) {
        text.chop(1);
    }
    return text;
}

} // namespace

// The fingerprints are copied into the closure as std::string values, so the returned choice does
// not depend on the QStringList and can be called later on any connection. Each call resolves the
// fingerprints against the library it is given.
LibraryChanges::TestChoice LibraryChanges::testsOf(const QStringList& fingerprints) {
    std::vector<std::string> wanted;
    wanted.reserve(static_cast<std::size_t>(fingerprints.size()));
    for (const QString& fingerprint : fingerprints) {
        wanted.push_back(fingerprint.toStdString());
    }
    return [wanted = std::move(wanted)](library::RecordLibrary& library) {
        return library::TestKeysOf(library, wanted);
    };
}

LibraryChanges::LibraryChanges(Setup setup, QObject* parent)
    : QObject(parent), setup_(std::move(setup)) {
    // Sets an action's object name, text, shortcut, both tips and icon; actions given no icon get
    // an empty one.
    const auto make = [](QAction& a, const char* name, const QString& text,
                         const QKeySequence& keys, const QString& tip, const QIcon& icon = {}) {
        a.setObjectName(QLatin1String(name));
        a.setText(text);
        a.setShortcut(keys);
        a.setStatusTip(tip);
        a.setToolTip(tip);
        a.setIcon(icon);
    };
    QStyle* style = QApplication::style();
    make(newAsset_, "newAsset", tr("&New Asset..."), QKeySequence::New,
         tr("Add an asset (a relay, CT, breaker ...) by its path"),
         QIcon::fromTheme(QStringLiteral("list-add"),
                          style->standardIcon(QStyle::SP_FileDialogNewFolder)));
    make(newAssetBelow_, "newAssetBelow", tr("New Asset &Below..."),
         QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N), tr("Add an asset below the one chosen"));
    make(editAsset_, "editAsset", tr("&Edit Asset..."), QKeySequence(Qt::Key_F2),
         tr("Change the fields of the asset chosen, or its path"),
         QIcon::fromTheme(QStringLiteral("document-properties")));
    make(removeAsset_, "removeAsset", tr("&Remove Asset..."), QKeySequence::Delete,
         tr("Remove the asset chosen and the assets below it (refused while tests belong to "
            "them)"),
         QIcon::fromTheme(QStringLiteral("list-remove")));
    make(assignTo_, "assignTo", tr("&Assign to..."), QKeySequence(Qt::CTRL | Qt::Key_T),
         tr("Put the selected tests under an asset (rows dropped on the tree do the same)"),
         QIcon::fromTheme(QStringLiteral("go-jump"), style->standardIcon(QStyle::SP_ArrowRight)));
    make(unassign_, "unassign", tr("&Unassign"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
         tr("Take the selected tests off their assets"));
    make(addNote_, "addNote", tr("Add &Note..."), QKeySequence(Qt::CTRL | Qt::Key_M),
         tr("Add a note to the current test (its measured data never change)"),
         QIcon::fromTheme(QStringLiteral("document-edit"),
                          style->standardIcon(QStyle::SP_FileDialogDetailedView)));
    make(assessAgain_, "assessAgain", tr("Assess A&gain"), QKeySequence(Qt::CTRL | Qt::Key_G),
         tr("Assess the selected tests again on the expectations of their assets"));
    make(undo_, "undo", tr("&Undo"), QKeySequence::Undo,
         tr("Undo the window's last change of the library, as a new change"),
         QIcon::fromTheme(QStringLiteral("edit-undo")));
    make(redo_, "redo", tr("&Redo"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
         tr("Make the change undone again"), QIcon::fromTheme(QStringLiteral("edit-redo")));
    connect(&undo_, &QAction::triggered, this, [this] { undoOrRedo(true); });
    connect(&redo_, &QAction::triggered, this, [this] { undoOrRedo(false); });
    // While a step is available, its command's text is added to the label, for example "Undo Add
    // the asset a/b"; otherwise the plain label is shown and the action is disabled.
    const auto updateUndo = [this] {
        undo_.setEnabled(undoStack_.canUndo());
        redo_.setEnabled(undoStack_.canRedo());
        undo_.setText(undoStack_.canUndo() ? tr("&Undo %1").arg(undoStack_.undoText())
                                           : tr("&Undo"));
        redo_.setText(undoStack_.canRedo() ? tr("&Redo %1").arg(undoStack_.redoText())
                                           : tr("&Redo"));
    };
    connect(&undoStack_, &QUndoStack::indexChanged, this, updateUndo);
    connect(&undoStack_, &QUndoStack::cleanChanged, this, updateUndo);
    // Run once here so the actions start out correct for the empty stack.
    updateUndo();
    // Delete removes an asset only where the tree has the focus (the action is added to it).
    removeAsset_.setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(&newAsset_, &QAction::triggered, this, [this] { addAsset(false); });
    connect(&newAssetBelow_, &QAction::triggered, this, [this] { addAsset(true); });
    connect(&editAsset_, &QAction::triggered, this, &LibraryChanges::edit);
    connect(&removeAsset_, &QAction::triggered, this, &LibraryChanges::remove);
    connect(&assignTo_, &QAction::triggered, this, &LibraryChanges::assignSelected);
    connect(&unassign_, &QAction::triggered, this, [this] {
        if (confirmTests(
                tr("Take the %1 selected tests off their assets?").arg(setup_.selectedCount()),
                setup_.selectedCount())) {
            unassignTests(setup_.selectedTests);
        }
    });
    connect(&addNote_, &QAction::triggered, this, &LibraryChanges::note);
    connect(&assessAgain_, &QAction::triggered, this, &LibraryChanges::assessSelected);
    updateActions();
}

void LibraryChanges::updateActions() {
    const bool open = setup_.library().has_value();
    // The asset actions also need an asset chosen in the tree.
    const bool asset = open && setup_.tree->chosenAsset() != nullptr;
    const bool selected = open && setup_.selectedCount() > 0;
    newAsset_.setEnabled(open);
    newAssetBelow_.setEnabled(asset);
    editAsset_.setEnabled(asset);
    removeAsset_.setEnabled(asset);
    // Assigning also needs at least one asset in the tree to assign to.
    assignTo_.setEnabled(selected && !setup_.tree->assets().empty());
    unassign_.setEnabled(selected);
    // Assess Again stays disabled while setJobRunning reports a job running.
    assessAgain_.setEnabled(selected && !jobRunning_);
    addNote_.setEnabled(open && !setup_.currentTest().isEmpty());
}

void LibraryChanges::setJobRunning(bool running) {
    jobRunning_ = running;
    updateActions();
}

bool LibraryChanges::confirmTests(const QString& question, std::size_t count) {
    // Changes to zero or one test go ahead without a question.
    if (count <= 1) {
        return true;
    }
    return QMessageBox::question(setup_.window, tr("Change %1 Tests").arg(count), question,
                                 QMessageBox::Yes | QMessageBox::Cancel,
                                 QMessageBox::Cancel) == QMessageBox::Yes;
}

void LibraryChanges::undoOrRedo(bool undo) {
    if (undo ? !undoStack_.canUndo() : !undoStack_.canRedo()) {
        return;
    }
    // Undo applies the command just below the stack's index, and redo the command at it: at index
    // 3, undo takes command 2 and redo command 3.
    const int index = undo ? undoStack_.index() - 1 : undoStack_.index();
    const auto* command = dynamic_cast<const LibraryUndoCommand*>(undoStack_.command(index));
    // Only a LibraryUndoCommand that returns a non-empty question is confirmed; any other step
    // runs without a question.
    if (const QString question = command != nullptr ? command->question(undo) : QString();
        !question.isEmpty() &&
        QMessageBox::question(setup_.window, undo ? tr("Undo") : tr("Redo"), question,
                              QMessageBox::Yes | QMessageBox::Cancel,
                              QMessageBox::Cancel) != QMessageBox::Yes) {
        return;
    }
    if (undo) {
        undoStack_.undo();
    } else {
        undoStack_.redo();
    }
}

UndoContext LibraryChanges::undoContext() {
    // Gives each command the library, a way to show a message, and a way to announce a change
    // using the tree's choice at the moment the command runs.
    return {setup_.library,
            [this](const QString& message, bool error) { emit told(message, error); },
            [this] { emit changed(setup_.tree->chosen()); }};
}

void LibraryChanges::pushTestMoves(const QString& text, std::vector<library::TestMove> moves) {
    // An edit that moved no test leaves nothing to undo, so no command is pushed.
    if (moves.empty()) {
        return;
    }
    undoStack_.push(std::make_unique<TestMovesCommand>(undoContext(), text, std::move(moves))
                        .release()); // the stack takes it
}

void LibraryChanges::addAsset(bool below) {
    const auto location = setup_.library();
    const library::AssetOverview* above = setup_.tree->chosenAsset();
    // "Below" needs a chosen asset to start the new path from.
    if (!location || (below && above == nullptr)) {
        return;
    }
    QString added;
    std::vector<library::AssetState> addedAssets;
    AssetEditorDialog dialog(
        AssetEditorDialog::Mode::Add,
        [&](const AssetEditorDialog& form) {
            const EditOutcome outcome =
                EditLibrary(*location, [&](library::RecordLibrary& library) {
                    // The levels above it that are missing are added too, and taken back with it.
                    std::vector<library::AssetPath> missing;
                    const library::AssetPath path = *form.path();
                    // For the path a/b/c, depth 1 gives "a" and depth 2 gives "a/b"; each level
                    // not yet in the library is recorded as missing before the asset is added.
                    for (std::size_t depth = 1; depth < path.levels().size(); ++depth) {
                        std::string levels;
                        for (std::size_t i = 0; i < depth; ++i) {
                            levels += (i == 0 ? "" : "/") + path.levels()[i];
                        }
                        const library::AssetPath level = pathOf(QString::fromStdString(levels));
                        if (!library::FindAsset(library, level)) {
                            missing.push_back(level);
                        }
                    }
                    // The asset itself comes last, after the levels above it.
                    missing.push_back(path);
                    const std::string made = library::AddAsset(library, path, form.changes()).path;
                    // Cleared so that a later run of this callback does not keep assets from an
                    // earlier run. The states are read after adding, so they describe the assets
                    // as actually made.
                    addedAssets.clear();
                    for (const library::AssetPath& level : missing) {
                        if (const auto asset = library::FindAsset(library, level)) {
                            addedAssets.push_back({*asset, {}});
                        }
                    }
                    return made;
                });
            // An empty string tells the dialog the change was made; a refusal comes back in the
            // window's wording.
            added = outcome.made ? outcome.text : QString();
            return outcome.made ? QString() : LibraryRefusalInWindowWords(outcome.text);
        },
        setup_.window);
    if (below) {
        // The start path ends in "/", so only the new level remains to be typed.
        dialog.setStartPath(QString::fromStdString(above->asset.path) + QLatin1Char('/'));
    }
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // A single command covers the asset and every missing level added with it, so one undo removes
    // them all.
    undoStack_.push(
        std::make_unique<AssetsCommand>(undoContext(), tr("Add the asset %1").arg(added),
                                        AssetsCommand::Kind::Added, std::move(addedAssets))
            .release());
    emit told(tr("Added the asset %1.").arg(added), false);
    emit changed({AssetScope::Kind::Asset, added});
}

void LibraryChanges::edit() {
    const auto location = setup_.library();
    const library::AssetOverview* chosen = setup_.tree->chosenAsset();
    if (!location || chosen == nullptr) {
        return;
    }
    // Copied, because the undo command, the messages and the assessment offer all need the asset
    // as it was before the edit.
    const library::Asset before = chosen->asset;
    QString after;
    std::optional<library::Asset> edited;
    AssetEditorDialog dialog(
        AssetEditorDialog::Mode::Edit,
        [&](const AssetEditorDialog& form) {
            const EditOutcome outcome =
                EditLibrary(*location, [&](library::RecordLibrary& library) {
                    edited =
                        library::EditAsset(library, pathOf(QString::fromStdString(before.path)),
                                           form.changes(), form.rename());
                    return edited->path;
                });
            after = outcome.made ? outcome.text : QString();
            return outcome.made ? QString() : LibraryRefusalInWindowWords(outcome.text);
        },
        setup_.window);
    dialog.setAsset(before);
    dialog.setExpectations(expectationEdits(*location, QString::fromStdString(before.path)));
    // Expectation edits are made and pushed while the dialog is open, so they stand even when the
    // dialog is cancelled; their messages are read after it closes.
    const int result = dialog.exec();
    const QStringList expectationsChanged = dialog.expectationChanges();
    // Remove chosen in the dialog takes the same path as the Remove action, including its
    // question.
    if (result == AssetEditorDialog::kRemoveChosen) {
        remove();
        return;
    }
    const QString was = QString::fromStdString(before.path);
    const QStringList toldChanges = expectationsChanged;
    if (result != QDialog::Accepted) {
        // After a cancel with expectations changed, those changes are still announced and the tree
        // refreshed, and reassessment is offered against the asset as it was.
        if (!expectationsChanged.isEmpty()) {
            emit told(toldChanges.join(QLatin1Char('\n')), false);
            emit changed({AssetScope::Kind::Asset, was});
            offerAssessAgain(*location, before);
        }
        return;
    }
    const QString done = after != was ? tr("Renamed the asset %1 to %2.").arg(was, after)
                                      : tr("Changed the asset %1.").arg(after);
    // Compares only the fields listed here; two assets differing only in other fields count as the
    // same.
    const auto same = [](const library::Asset& a, const library::Asset& b) {
        return a.path == b.path && a.kind == b.kind && a.maker == b.maker && a.model == b.model &&
               a.serial == b.serial && a.intervalMonths == b.intervalMonths && a.notes == b.notes;
    };
    if (edited && !same(before, *edited)) { // OK with nothing changed changes nothing to undo
        undoStack_.push(std::make_unique<AssetEditCommand>(
                            undoContext(),
                            after != was ? tr("Rename the asset %1 to %2").arg(was, after)
                                         : tr("Change the asset %1").arg(after),
                            before, *edited)
                            .release());
    }
    emit told((toldChanges + QStringList{done}).join(QLatin1Char('\n')), false);
    emit changed({AssetScope::Kind::Asset, after});
    // Reassessment after OK is offered only when expectations changed and the asset edit returned
    // a result.
    if (!expectationsChanged.isEmpty() && edited) {
        offerAssessAgain(*location, *edited);
    }
}

void LibraryChanges::offerAssessAgain(const library::LibraryLocation& location,
                                      const library::Asset& asset) {
    std::size_t tests = 0;
    // The tests are counted on a read connection of their own; if the library cannot be read, no
    // offer is made.
    try {
        library::RecordLibrary reader(location, library::RecordLibrary::Access::Read);
        tests = library::CountAssetTests(reader, asset.id);
    } catch (const std::exception&) {
        return; // the change itself told what is wrong with the library
    }
    // With no tests, or no job runner, there is nothing to offer.
    if (tests == 0 || setup_.jobs == nullptr) {
        return;
    }
    const QString path = QString::fromStdString(asset.path);
    const auto answer = QMessageBox::question(
        setup_.window, tr("Assess Again"),
        tests == 1
            ? tr("The expectations of %1 changed. Assess the test of this asset again?").arg(path)
            : tr("The expectations of %1 changed. Assess the %2 tests of this asset "
                 "again?")
                  .arg(path)
                  .arg(tests),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes);
    if (answer != QMessageBox::Yes) {
        return;
    }
    // On the job's thread, on a connection of its own; one edit, rolled back whole when cancelled,
    // and one change that Undo takes back.
    auto work = [this, location, assetId = asset.id, path](JobProgress& progress) {
        QString failure;
        std::optional<library::AssetAssessment> done;
        try {
            library::RecordLibrary writer(location, library::RecordLibrary::Access::Edit);
            done = library::AssessAssetTests(
                writer, assetId,
                [&progress](std::size_t made, std::size_t total) { progress.report(made, total); });
        } catch (const library::EditRefused& e) {
            failure = QString::fromStdString(e.what());
        } catch (const library::LibraryError& e) {
            failure = QString::fromStdString(e.what());
        }
        return std::function<void()>([this, failure, done, path] {
            if (!failure.isEmpty() || !done) {
                emit told(tr("Not assessed: %1").arg(failure), true);
                return;
            }
            // The command holds the verdicts from before and after the assessment, so Undo can
            // restore the earlier ones.
            undoStack_.push(std::make_unique<AssessAgainCommand>(
                                undoContext(), tr("Assess the tests of %1 again").arg(path),
                                done->before, done->after)
                                .release());
            emit told(
                withoutLastLineEnd(QString::fromStdString(library::AssessmentText(done->outcome))),
                false);
            emit changed({AssetScope::Kind::Asset, path});
        });
    };
    setup_.jobs->start({tr("Assessing"),
                        tr("Assessing again was cancelled: every verdict is as it was."),
                        std::move(work)});
}

AssetEditorDialog::ExpectationEdits
LibraryChanges::expectationEdits(const library::LibraryLocation& location, const QString& path) {
    // Pushes an add or remove command for one rule of this asset; used by add and remove below.
    const auto pushExpectation = [this, path](ExpectationCommand::Kind kind, const QString& text,
                                              const assessment::ExpectationText& rule) {
        undoStack_.push(std::make_unique<ExpectationCommand>(undoContext(), text, kind,
                                                             path.toStdString(), rule)
                            .release());
    };
    using Result = AssetEditorDialog::EditResult;
    AssetEditorDialog::ExpectationEdits edits;
    // Reads the rules afresh on each call. On any failure the list is emptied and problem receives
    // the reason.
    edits.list = [location, path](QString& problem) {
        std::vector<assessment::ExpectationText> rules;
        try {
            library::RecordLibrary reader(location, library::RecordLibrary::Access::Read);
            for (const auto& e : library::AssetExpectations(reader, pathOf(path))) {
                rules.push_back(e.text);
            }
        } catch (const std::exception& e) {
            // A missing asset, or a library that cannot be read: nothing listed to remove.
            rules.clear();
            problem = tr("The expectations could not be read: %1").arg(e.what());
        }
        return rules;
    };
    // Returns an empty TestsAtHand when the asset is missing or the library cannot be read.
    edits.testsAtHand = [location, path] {
        try {
            library::RecordLibrary reader(location, library::RecordLibrary::Access::Read);
            if (const auto asset = library::FindAsset(reader, pathOf(path))) {
                return library::TestsAtHandOf(reader, asset->id);
            }
        } catch (const std::exception&) {
            // Nothing to offer; adding the rule tells what is wrong with the library.
        }
        return library::TestsAtHand{};
    };
    // Keeps both the old rule and its replacement, so the command can swap them either way; a
    // command is pushed only when the edit was made.
    edits.replace = [this, location, path](std::size_t number,
                                           const assessment::ExpectationText& text) {
        std::pair<assessment::ExpectationText, assessment::ExpectationText> rules;
        const EditOutcome outcome = EditLibrary(location, [&](library::RecordLibrary& library) {
            const auto [removed, added] =
                library::ReplaceExpectation(library, pathOf(path), number, text, LoginName());
            rules = {removed.text, added.text};
            // This text, built inside the edit, becomes outcome.text and is returned when the edit
            // is made.
            return "Changed expectation " + std::to_string(number) + " of " + path.toStdString() +
                   ": " + library::ExpectationLine(removed.text) + " is now " +
                   library::ExpectationLine(added.text);
        });
        if (outcome.made) {
            undoStack_.push(std::make_unique<ExpectationChangeCommand>(
                                undoContext(), tr("Change an expectation of %1").arg(path),
                                path.toStdString(), rules.first, rules.second)
                                .release());
        }
        return Result{outcome.made, outcome.made
                                        ? outcome.text
                                        : tr("The expectation was not changed: %1")
                                              .arg(LibraryRefusalInWindowWords(outcome.text))};
    };
    edits.add = [location, path, pushExpectation](const assessment::ExpectationText& text) {
        assessment::ExpectationText kept;
        const EditOutcome outcome = EditLibrary(location, [&](library::RecordLibrary& library) {
            const library::AssetPath asset = pathOf(path);
            const auto added = library::AddExpectation(library, asset, text, LoginName());
            kept = added.text;
            // The number told is the count of expectations after adding: with two already present,
            // the text reads "Added expectation 3".
            return "Added expectation " +
                   std::to_string(library::AssetExpectations(library, asset).size()) + " to " +
                   path.toStdString() + ": " + library::ExpectationLine(added.text);
        });
        if (outcome.made) {
            pushExpectation(ExpectationCommand::Kind::Added,
                            tr("Add an expectation to %1").arg(path), kept);
        }
        return Result{outcome.made, outcome.made
                                        ? outcome.text
                                        : tr("The expectation was not added: %1")
                                              .arg(LibraryRefusalInWindowWords(outcome.text))};
    };
    edits.remove = [location, path, pushExpectation](std::size_t number) {
        assessment::ExpectationText rule;
        const EditOutcome outcome = EditLibrary(location, [&](library::RecordLibrary& library) {
            // The removed rule is kept so the undo command can add it back.
            const auto removed = library::RemoveExpectation(library, pathOf(path), number);
            rule = removed.text;
            return "Removed expectation " + std::to_string(number) + " of " + path.toStdString() +
                   ": " + library::ExpectationLine(removed.text);
        });
        if (outcome.made) {
            pushExpectation(ExpectationCommand::Kind::Removed,
                            tr("Remove an expectation of %1").arg(path), rule);
        }
        return Result{outcome.made, outcome.made
                                        ? outcome.text
                                        : tr("The expectation was not removed: %1")
                                              .arg(LibraryRefusalInWindowWords(outcome.text))};
    };
    return edits;
}

void LibraryChanges::remove() {
    const auto location = setup_.library();
    const library::AssetOverview* chosen = setup_.tree->chosenAsset();
    if (!location || chosen == nullptr) {
        return;
    }
    const QString path = QString::fromStdString(chosen->asset.path);
    const QModelIndex node = setup_.tree->currentIndex();
    // The parent's path comes from the tree's path role; it is empty for a top-level asset, which
    // then leads to an empty scope after removal.
    const QString parentPath = node.parent().data(AssetTreeModel::PathRole).toString();
    const std::size_t below = setup_.tree->assets().assetsBelow(node);
    // An asset with tests is refused by the library, with its reason: nothing to confirm.
    if (setup_.tree->testsBelowChosen() == 0) {
        // The question's wording depends on how many assets lie below: none, one, or a number.
        const QString question =
            below == 0 ? tr("Remove the asset %1?").arg(path)
            : below == 1
                ? tr("Remove the asset %1 and the asset below it?").arg(path)
                : tr("Remove the asset %1 and the %2 assets below it?").arg(path).arg(below);
        if (QMessageBox::question(setup_.window, tr("Remove Asset"), question,
                                  QMessageBox::Yes | QMessageBox::Cancel,
                                  QMessageBox::Cancel) != QMessageBox::Yes) {
            return;
        }
    }
    std::size_t removed = 0;
    std::vector<library::AssetState> states;
    const EditOutcome outcome = EditLibrary(*location, [&](library::RecordLibrary& library) {
        // The states of the asset and those below it are read before removal, so Undo can bring
        // them back.
        states = library::AssetStates(library, pathOf(path));
        removed = library::RemoveAsset(library, pathOf(path));
        return std::string();
    });
    if (!outcome.made) {
        emit told(tr("The asset %1 was not removed: %2").arg(path, outcome.text), true);
        return;
    }
    undoStack_.push(std::make_unique<AssetsCommand>(undoContext(),
                                                    tr("Remove the asset %1").arg(path),
                                                    AssetsCommand::Kind::Removed, std::move(states))
                        .release());
    // Removing 3 assets gives "and 2 assets below it"; removing 2 gives "and 1 asset below it".
    emit told(removed > 1
                  ? tr("Removed the asset %1 and %2 below it.")
                        .arg(path)
                        .arg(removed == 2 ? tr("1 asset") : tr("%1 assets").arg(removed - 1))
                  : tr("Removed the asset %1.").arg(path),
              false);
    // After removal the tree's choice moves to the parent, or to no asset at the top level.
    emit changed(parentPath.isEmpty() ? AssetScope{}
                                      : AssetScope{AssetScope::Kind::Asset, parentPath});
}

void LibraryChanges::assignSelected() {
    const std::size_t tests = setup_.selectedCount();
    if (!setup_.library() || tests == 0) {
        return;
    }
    AssignDialog dialog(setup_.tree->assets().overviews(), tests, setup_.window);
    // The dialog starts on the asset chosen in the tree, if any.
    if (const library::AssetOverview* chosen = setup_.tree->chosenAsset()) {
        dialog.choose(QString::fromStdString(chosen->asset.path));
    }
    if (dialog.exec() == QDialog::Accepted) {
        // moveOthers decides whether tests already under another asset are moved as well.
        assignTests(dialog.chosenPath(), setup_.selectedTests, dialog.moveOthers());
    }
}

void LibraryChanges::assignTests(const QString& path, const TestChoice& tests, bool move) {
    const auto location = setup_.library();
    if (!location) {
        return;
    }
    library::AssignmentOutcome assigned;
    const EditOutcome outcome = EditLibrary(*location, [&](library::RecordLibrary& library) {
        const library::AssetPath asset = pathOf(path);
        // A missing asset is refused here with a message of its own.
        if (!library::FindAsset(library, asset)) {
            throw library::EditRefused("there is no asset " + asset.text());
        }
        // The tests are resolved on this edit's own connection, at the time of the edit.
        assigned = library::AssignTests(library, asset, tests(library), move, LoginName());
        return library::AssignmentText(assigned, false);
    });
    if (!outcome.made) {
        emit told(tr("Not assigned to %1: %2").arg(path, outcome.text), true);
        return;
    }
    // The undo text is singular or plural according to the number of moves; pushTestMoves skips an
    // empty list.
    pushTestMoves(assigned.moves.size() == 1
                      ? tr("Assign 1 test to %1").arg(QString::fromStdString(assigned.asset))
                      : tr("Assign %1 tests to %2")
                            .arg(assigned.moves.size())
                            .arg(QString::fromStdString(assigned.asset)),
                  assigned.moves);
    QString text = withoutLastLineEnd(outcome.text);
    // When assigned.left is above zero, the message adds how to move tests that belong to other
    // assets.
    if (assigned.left > 0) {
        text += QLatin1Char('\n') + tr("\"Move tests of other assets\" in Assign to..., or Shift "
                                       "held while dropping, moves them.");
    }
    emit told(text, false);
    emit changed(setup_.tree->chosen());
}

void LibraryChanges::unassignTests(const TestChoice& tests) {
    const auto location = setup_.library();
    if (!location) {
        return;
    }
    library::AssignmentOutcome unassigned;
    const EditOutcome outcome = EditLibrary(*location, [&](library::RecordLibrary& library) {
        unassigned = library::UnassignTests(library, tests(library), LoginName());
        return library::UnassignmentText(unassigned);
    });
    // The result is told whether or not the edit was made; a refusal is flagged as an error.
    emit told(withoutLastLineEnd(outcome.text), !outcome.made);
    if (outcome.made) {
        pushTestMoves(unassigned.moves.size() == 1
                          ? tr("Unassign 1 test")
                          : tr("Unassign %1 tests").arg(unassigned.moves.size()),
                      unassigned.moves);
        emit changed(setup_.tree->chosen());
    }
}

void LibraryChanges::note() {
    const auto location = setup_.library();
    const QString fingerprint = setup_.currentTest();
    if (!location || fingerprint.isEmpty()) {
        return;
    }
    // The short id is used in the dialog and in every message about this note.
    const QString id = QString::fromStdString(ShortTestId(fingerprint.toStdString()));
    NoteDialog dialog(id, setup_.window);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    const QString text = dialog.note();
    const EditOutcome outcome = EditLibrary(*location, [&](library::RecordLibrary& library) {
        // The fingerprint is resolved inside the edit; a test no longer in the library turns the
        // edit into a refusal.
        const auto tests = testsOf({fingerprint})(library);
        if (tests.empty()) {
            throw library::EditRefused("the test " + id.toStdString() +
                                       " is no longer in the library");
        }
        // No undo command is pushed for a note.
        library::AddNote(library, tests.front(), LoginName(), text.toStdString());
        return std::string();
    });
    if (!outcome.made) {
        emit told(tr("The note was not added: %1").arg(outcome.text), true);
        return;
    }
    emit told(tr("Added a note to test %1.").arg(id), false);
    emit changed(setup_.tree->chosen());
}

void LibraryChanges::assessSelected() {
    const auto location = setup_.library();
    if (!location || setup_.selectedCount() == 0 || setup_.jobs == nullptr) {
        return;
    }
    // The tests are taken now, on the window's thread, so the job works on the tests selected at
    // this moment.
    const TestChoice tests = setup_.takeSelectedTests();
    const AssetScope scope = setup_.tree->chosen();
    // On the job's thread, on a connection of its own; one edit, rolled back whole when cancelled.
    auto work = [this, location = *location, tests, scope](JobProgress& progress) {
        QString failure;
        QString text;
        try {
            library::RecordLibrary writer(location, library::RecordLibrary::Access::Edit);
            const std::vector<library::TestKey> keys = tests(writer);
            // Checked once the keys are read, before the assessment starts.
            progress.check();
            text = QString::fromStdString(library::AssessmentText(library::AssessTests(
                writer, keys, [&progress](std::size_t done, std::size_t total) {
                    progress.report(done, total);
                })));
        } catch (const library::EditRefused& e) {
            failure = QString::fromStdString(e.what());
        } catch (const library::LibraryError& e) {
            failure = QString::fromStdString(e.what());
        }
        // Unlike the reassessment in offerAssessAgain, this pushes no undo command; it only tells
        // the result and refreshes the chosen scope.
        return std::function<void()>([this, failure, text, scope] {
            if (!failure.isEmpty()) {
                emit told(tr("Not assessed: %1").arg(failure), true);
                return;
            }
            emit told(withoutLastLineEnd(text), false);
            emit changed(scope);
        });
    };
    // The job is given its title, the message shown when it is cancelled, and the work to run.
    setup_.jobs->start({tr("Assessing"),
                        tr("Assess Again was cancelled: every verdict is as it was."),
                        std::move(work)});
}

} // namespace varne::records
