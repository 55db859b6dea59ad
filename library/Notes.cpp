/*
 * Stores and lists one-line notes on a test, keyed by its record id. AddNote checks and trims the
 * text, stamps it with the current UTC time and inserts one row. NotesOf reads a record's rows
 * back ordered by id.
 */
#include "library/Notes.h"

#include "library/EditRefused.h"
#include "library/LibraryStatement.h"
#include "library/TextBounds.h"

#include <QString>

namespace varne::library {

ExportedNote AddNote(RecordLibrary& library, const TestKey& test, const std::string& user,
                     const std::string& text) {
    // The length and encoding check sees the text as given, before trimming.
    if (const std::string problem = TextProblem("the note", text, kLongestNote); !problem.empty()) {
        throw EditRefused(problem);
    }
    const QString trimmed = QString::fromStdString(text).trimmed();
    if (trimmed.isEmpty()) {
        throw EditRefused("a note needs a text");
    }
    // Checked after trimming, so a trailing newline is trimmed away while one inside the text is
    // refused.
    for (const QChar c : trimmed) {
        if (c.category() == QChar::Other_Control) {
            throw EditRefused("a note is one line of text without control characters");
        }
    }
    // The note returned holds the values written, so a caller can show it without reading it back.
    ExportedNote note{UtcNowText().toStdString(), user, trimmed.toStdString()};
    WriteStatement(library,
                   QStringLiteral("INSERT INTO notes (record_id, written_at, user_name, text) "
                                  "VALUES (?, ?, ?, ?)"),
                   {static_cast<qlonglong>(test.recordId), QString::fromStdString(note.time),
                    SqlText(note.user), SqlText(note.text)});
    return note;
}

std::vector<ExportedNote> NotesOf(RecordLibrary& library, const TestKey& test) {
    LibraryStatement q(library,
                       QStringLiteral("SELECT written_at, user_name, text FROM notes "
                                      "WHERE record_id = ? ORDER BY id"),
                       {static_cast<qlonglong>(test.recordId)});
    std::vector<ExportedNote> notes;
    while (q.next()) {
        notes.push_back({q.value(0).toString().toStdString(), q.value(1).toString().toStdString(),
                         q.value(2).toString().toStdString()});
    }
    return notes;
}

} // namespace varne::library
