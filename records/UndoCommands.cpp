/*
 * Undoable library changes for a QUndoStack. Both undo() and redo() go through run(), which gets
 * the library's location from the context, makes the subclass's change() inside EditLibrary, and
 * reports through the context's tell and changed callbacks. Each subclass keeps the states before
 * and after its change and picks the direction from `back`, reading the library again where it
 * must find what it acts on. A refused edit makes the command obsolete so the stack drops it, and
 * the first redo() after push does nothing because the change is in the library already.
 */
#include "records/UndoCommands.h"

#include "base/LoginName.h"
#include "library/EditRefused.h"
#include "library/Expectations.h"
#include "library/LibraryStatement.h"
#include "library/RecordLibrary.h"
#include "records/LibraryEdit.h"

#include <QCoreApplication>

namespace varne::records {

namespace {

// QUndoCommand is no QObject and has no tr(), so the strings are translated here under the context
// "UndoCommands".
QString tr(const char* text) {
    return QCoreApplication::translate("UndoCommands", text);
}

// Stored path texts are parsed again at each undo or redo; one that does not parse refuses the
// change with the parser's message.
library::AssetPath pathOf(const std::string& text) {
    std::string error;
    auto path = library::AssetPath::parse(text, error);
    if (!path) {
        throw library::EditRefused(error);
    }
    return *std::move(path);
}

// Only these six fields decide whether two rules are the same.
bool sameRule(const assessment::ExpectationText& a, const assessment::ExpectationText& b) {
    return a.testKind == b.testKind && a.quantity == b.quantity && a.nominal == b.nominal &&
           a.tolerance == b.tolerance && a.min == b.min && a.max == b.max;
}

// The number of the last of the asset's expectations with this rule: the one a change made.
// Throws EditRefused when another program took it away meanwhile.
std::size_t lastWithRule(library::RecordLibrary& library, const library::AssetPath& asset,
                         const std::string& path, const assessment::ExpectationText& rule) {
    const auto expectations = library::AssetExpectations(library, asset);
    // Counts down so the last match wins, and the number given back is 1-based: for expectations
    // A, B, A and rule A it returns 3. An empty list or no match falls through to the refusal.
    for (std::size_t number = expectations.size(); number > 0; --number) {
        if (sameRule(expectations[number - 1].text, rule)) {
            return number;
        }
    }
    throw library::EditRefused(path + " no longer has the expectation " +
                               library::ExpectationLine(rule) +
                               ": another program changed it meanwhile");
}

} // namespace

LibraryUndoCommand::LibraryUndoCommand(UndoContext context, const QString& text)
    : QUndoCommand(text), context_(std::move(context)) {}

void LibraryUndoCommand::undo() {
    run(true);
}

// QUndoStack::push() calls redo() at once; the change is made already then, so that first call
// only clears made_.
void LibraryUndoCommand::redo() {
    if (made_) {
        made_ = false;
        return;
    }
    run(false);
}

// Shared by undo and redo. With no library location the command cannot run and is made obsolete,
// so the stack drops it.
void LibraryUndoCommand::run(bool back) {
    const auto location = context_.library();
    if (!location) {
        setObsolete(true);
        return;
    }
    const EditOutcome outcome = EditLibrary(*location, [&](library::RecordLibrary& library) {
        change(library, back);
        return std::string();
    });
    // A refused edit leaves the library as it was; the message names the command and the library's
    // reason and is flagged as an error.
    if (!outcome.made) {
        context_.tell(
            (back ? tr("Not undone: %1: %2") : tr("Not redone: %1: %2")).arg(text(), outcome.text),
            true);
        setObsolete(true); // the library is no longer as the change left it
        return;
    }
    context_.tell((back ? tr("Undone: %1.") : tr("Redone: %1.")).arg(text()), false);
    context_.changed();
}

TestMovesCommand::TestMovesCommand(UndoContext context, const QString& text,
                                   std::vector<library::TestMove> moves)
    : LibraryUndoCommand(std::move(context), text), moves_(std::move(moves)) {}

// One move or none runs without asking; for 3 moves the question names the command and the 3
// tests.
QString TestMovesCommand::question(bool back) const {
    if (moves_.size() <= 1) {
        return {};
    }
    return (back ? tr("Undo \"%1\": put %2 tests back where they were?")
                 : tr("Redo \"%1\": put %2 tests there again?"))
        .arg(text())
        .arg(moves_.size());
}

void TestMovesCommand::change(library::RecordLibrary& library, bool back) {
    // Copied so that undo swaps from and to in the copy, while moves_ keeps the direction of the
    // first change.
    std::vector<library::TestMove> wanted = moves_;
    if (back) {
        for (library::TestMove& move : wanted) {
            std::swap(move.from, move.to);
        }
    }
    library::PlaceTests(library, wanted, LoginName());
}

AssetsCommand::AssetsCommand(UndoContext context, const QString& text, Kind kind,
                             std::vector<library::AssetState> assets)
    : LibraryUndoCommand(std::move(context), text), kind_(kind), assets_(std::move(assets)) {}

QString AssetsCommand::question(bool back) const {
    // Asks only when this step removes assets: undoing an Added command or redoing a Removed one.
    // The first asset is named and the rest are counted, so 4 assets give the first one's path and
    // 3.
    if ((kind_ == Kind::Added) != back || assets_.empty()) {
        return {}; // adding back asks nothing
    }
    const QString path = QString::fromStdString(assets_.front().asset.path);
    return assets_.size() == 1 ? tr("Remove the asset %1 again?").arg(path)
                               : tr("Remove the asset %1 and the %2 assets with it again?")
                                     .arg(path)
                                     .arg(assets_.size() - 1);
}

void AssetsCommand::change(library::RecordLibrary& library, bool back) {
    // Same test as question(): assets are removed when undoing an addition or redoing a removal,
    // and restored otherwise.
    if ((kind_ == Kind::Added) == back) {
        library::RemoveAssetsAsLeft(library, assets_);
    } else {
        library::RestoreAssets(library, assets_, LoginName());
    }
}

AssetEditCommand::AssetEditCommand(UndoContext context, const QString& text, library::Asset before,
                                   library::Asset after)
    : LibraryUndoCommand(std::move(context), text), before_(std::move(before)),
      after_(std::move(after)) {}

void AssetEditCommand::change(library::RecordLibrary& library, bool back) {
    // Undo goes from after_ to before_ and redo the other way. The library gets the `from` asset
    // as the state it expects, plus the fields and path of `to`, so a rename is taken back too.
    const library::Asset& from = back ? after_ : before_;
    const library::Asset& to = back ? before_ : after_;
    library::EditAssetAsLeft(library, {from, {}}, library::ChangesToFieldsOf(to), pathOf(to.path));
}

ExpectationCommand::ExpectationCommand(UndoContext context, const QString& text, Kind kind,
                                       std::string path, assessment::ExpectationText rule)
    : LibraryUndoCommand(std::move(context), text), kind_(kind), path_(std::move(path)),
      rule_(std::move(rule)) {}

QString ExpectationCommand::question(bool back) const {
    if ((kind_ == Kind::Added) != back) {
        return {};
    }
    return tr("Remove the expectation \"%1\" of %2 again?")
        .arg(QString::fromStdString(library::ExpectationLine(rule_)),
             QString::fromStdString(path_));
}

void ExpectationCommand::change(library::RecordLibrary& library, bool back) {
    const library::AssetPath asset = pathOf(path_);
    // Adds when redoing an addition or undoing a removal. Otherwise it removes the last
    // expectation equal to rule_, looked up afresh because its number may have changed.
    if ((kind_ == Kind::Added) != back) {
        library::AddExpectation(library, asset, rule_, LoginName());
        return;
    }
    library::RemoveExpectation(library, asset, lastWithRule(library, asset, path_, rule_));
}

ExpectationChangeCommand::ExpectationChangeCommand(UndoContext context, const QString& text,
                                                   std::string path,
                                                   assessment::ExpectationText before,
                                                   assessment::ExpectationText after)
    : LibraryUndoCommand(std::move(context), text), path_(std::move(path)),
      before_(std::move(before)), after_(std::move(after)) {}

void ExpectationChangeCommand::change(library::RecordLibrary& library, bool back) {
    const library::AssetPath asset = pathOf(path_);
    const assessment::ExpectationText& from = back ? after_ : before_;
    const assessment::ExpectationText& to = back ? before_ : after_;
    // The expectation replaced is the last one equal to `from`, so undo looks for after_ and redo
    // looks for before_.
    library::ReplaceExpectation(library, asset, lastWithRule(library, asset, path_, from), to,
                                LoginName());
}

AssessAgainCommand::AssessAgainCommand(UndoContext context, const QString& text,
                                       library::VerdictSnapshot before,
                                       library::VerdictSnapshot after)
    : LibraryUndoCommand(std::move(context), text), before_(std::move(before)),
      after_(std::move(after)) {}

void AssessAgainCommand::change(library::RecordLibrary& library, bool back) {
    // commit() is reached only when RestoreVerdicts returns; a throw leaves the transaction
    // uncommitted.
    library::EditTransaction edit(library);
    library::RestoreVerdicts(library, back ? before_ : after_);
    edit.commit();
}

} // namespace varne::records
