#include "records/UndoCommands.h"

#include "base/LoginName.h"
#include "library/RecordLibrary.h"
#include "records/LibraryEdit.h"

#include <QCoreApplication>

namespace varne::records {

TestMovesCommand::TestMovesCommand(UndoContext context, const QString& text,
                                   std::vector<library::TestMove> moves)
    : QUndoCommand(text), context_(std::move(context)), moves_(std::move(moves)) {}

void TestMovesCommand::undo() {
    place(true);
}

void TestMovesCommand::redo() {
    if (made_) {
        made_ = false;
        return;
    }
    place(false);
}

void TestMovesCommand::place(bool back) {
    const auto location = context_.library();
    const QString what = text();
    if (!location) {
        setObsolete(true);
        return;
    }
    std::vector<library::TestMove> wanted = moves_;
    if (back) {
        for (library::TestMove& move : wanted) {
            std::swap(move.from, move.to);
        }
    }
    const EditOutcome outcome = EditLibrary(*location, [&](library::RecordLibrary& library) {
        const auto placed = library::PlaceTests(library, wanted, LoginName());
        return std::to_string(placed.changed);
    });
    if (!outcome.made) {
        context_.tell((back ? QCoreApplication::translate("UndoCommands", "Not undone: %1: %2")
                            : QCoreApplication::translate("UndoCommands", "Not redone: %1: %2"))
                          .arg(what, outcome.text),
                      true);
        setObsolete(true); // the tests are no longer as it left them
        return;
    }
    const std::size_t count = moves_.size();
    const QString tests = count == 1
                              ? QCoreApplication::translate("UndoCommands", "1 test")
                              : QCoreApplication::translate("UndoCommands", "%1 tests").arg(count);
    context_.tell(
        (back ? QCoreApplication::translate("UndoCommands", "Undone: %1 (%2 put back).")
              : QCoreApplication::translate("UndoCommands", "Redone: %1 (%2 placed again)."))
            .arg(what, tests),
        false);
    context_.changed();
}

} // namespace varne::records
