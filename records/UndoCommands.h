#pragma once

#include "library/Assets.h"
#include "library/Assignments.h"
#include "library/LibraryLocation.h"
#include "library/VerdictSnapshot.h"

#include <QString>
#include <QUndoCommand>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// What the window's undoable changes need: the library they change, a way to tell what they
// did or why not, and to have the window read the library again.
struct UndoContext {
    std::function<std::optional<library::LibraryLocation>()> library;
    std::function<void(const QString& text, bool error)> tell;
    std::function<void()> changed;
};

// A change the window made in the library, taken back (undo) or made again (redo) as a new change
// of the library. Each checks, within the change, that the library is still as the change left
// it (or as it was before it): when another program has changed it meanwhile, the library
// refuses, nothing changes, the refusal is told and the command leaves the stack. The change was
// made already when the command is pushed: the first redo() makes nothing.
class LibraryUndoCommand : public QUndoCommand {
public:
    LibraryUndoCommand(UndoContext context, const QString& text);

    void undo() override;
    void redo() override;
    // What to ask before taking the change back or making it again (a change of more than one
    // test, a removal); empty for nothing to ask.
    virtual QString question(bool back) const = 0;

protected:
    // Makes the change back (`back`) or again in the library; throws EditRefused when it is no
    // longer as the change expects.
    virtual void change(library::RecordLibrary& library, bool back) = 0;

private:
    void run(bool back);

    UndoContext context_;
    bool made_ = true;
};

// Tests put on an asset or taken off their assets ("Assign to...", rows dropped on the tree,
// Unassign): each test back where it was, or where the change put it.
class TestMovesCommand : public LibraryUndoCommand {
public:
    TestMovesCommand(UndoContext context, const QString& text,
                     std::vector<library::TestMove> moves);
    QString question(bool back) const override;

private:
    void change(library::RecordLibrary& library, bool back) override;

    std::vector<library::TestMove> moves_;
};

// Assets added (New Asset..., with the levels above that were missing) or removed (Remove
// Asset..., with those below it and the expectations of each).
class AssetsCommand : public LibraryUndoCommand {
public:
    enum class Kind { Added, Removed };
    AssetsCommand(UndoContext context, const QString& text, Kind kind,
                  std::vector<library::AssetState> assets);
    QString question(bool back) const override;

private:
    void change(library::RecordLibrary& library, bool back) override;

    Kind kind_;
    std::vector<library::AssetState> assets_;
};

// An asset's fields changed or the asset renamed (Edit Asset...).
class AssetEditCommand : public LibraryUndoCommand {
public:
    AssetEditCommand(UndoContext context, const QString& text, library::Asset before,
                     library::Asset after);
    QString question(bool) const override { return {}; }

private:
    void change(library::RecordLibrary& library, bool back) override;

    library::Asset before_;
    library::Asset after_;
};

// An expectation added to an asset or removed from it (in the asset editor).
class ExpectationCommand : public LibraryUndoCommand {
public:
    enum class Kind { Added, Removed };
    ExpectationCommand(UndoContext context, const QString& text, Kind kind, std::string path,
                       assessment::ExpectationText rule);
    QString question(bool back) const override;

private:
    void change(library::RecordLibrary& library, bool back) override;

    Kind kind_;
    std::string path_;
    assessment::ExpectationText rule_;
};

// An expectation changed in the asset editor: the old rule removed and the new one added, in
// one change; undone the same way back.
class ExpectationChangeCommand : public LibraryUndoCommand {
public:
    ExpectationChangeCommand(UndoContext context, const QString& text, std::string path,
                             assessment::ExpectationText before, assessment::ExpectationText after);
    QString question(bool) const override { return {}; }

private:
    void change(library::RecordLibrary& library, bool back) override;

    std::string path_;
    assessment::ExpectationText before_;
    assessment::ExpectationText after_;
};

// The tests of an asset assessed again after its expectations changed: undone by putting their
// verdicts back as they were, redone by putting back those the assessment gave.
class AssessAgainCommand : public LibraryUndoCommand {
public:
    AssessAgainCommand(UndoContext context, const QString& text, library::VerdictSnapshot before,
                       library::VerdictSnapshot after);
    QString question(bool) const override { return {}; }

private:
    void change(library::RecordLibrary& library, bool back) override;

    library::VerdictSnapshot before_;
    library::VerdictSnapshot after_;
};

} // namespace varne::records
