#pragma once

#include "library/Assignments.h"
#include "library/LibraryLocation.h"

#include <QString>
#include <QUndoCommand>
#include <functional>
#include <optional>
#include <vector>

namespace varne::records {

// What the window's undoable changes need: the library they change, a way to tell what they
// did or why not, and to have the window read the library again.
struct UndoContext {
    std::function<std::optional<library::LibraryLocation>()> library;
    std::function<void(const QString& text, bool error)> tell;
    std::function<void()> changed;
};

// Tests put on an asset or taken off their assets ("Assign to...", rows dropped on the tree,
// Unassign). Undone by putting each test back where it was, redone by putting it where the change
// put it: each a new change of the library that the tests' assignment history keeps. When
// another program has changed the same tests meanwhile, the library refuses, nothing changes,
// the refusal is told and the command leaves the stack.
class TestMovesCommand : public QUndoCommand {
public:
    // The change was made already: the first redo() makes nothing.
    TestMovesCommand(UndoContext context, const QString& text,
                     std::vector<library::TestMove> moves);

    void undo() override;
    void redo() override;
    // How many tests the command moves.
    std::size_t tests() const { return moves_.size(); }

private:
    void place(bool back);

    UndoContext context_;
    std::vector<library::TestMove> moves_;
    bool made_ = true;
};

} // namespace varne::records
