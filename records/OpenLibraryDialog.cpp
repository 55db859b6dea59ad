/*
 * Collects a library location as text, in an editable combo box filled with the recent libraries.
 * Browse only puts a chosen file into the edit text. Reading location() after acceptance is left
 * to the caller, and nothing here checks or parses what was typed.
 */
#include "records/OpenLibraryDialog.h"

#include "records/FileDialogs.h"

namespace varne::records {

OpenLibraryDialog::OpenLibraryDialog(const QStringList& recentLibraries, QWidget* parent)
    : QDialog(parent), label_(tr("An SQLite library &file, or a PostgreSQL address "
                                 "postgresql://user@host/dbname:"),
                              this),
      browse_(tr("&Browse..."), this) {
    setWindowTitle(tr("Open Library"));
    layout_.addWidget(&label_);
    location_.setEditable(true);
    // The first recent library becomes the current text, so the dialog opens with it filled in.
    location_.addItems(recentLibraries);
    // Wide enough for about 48 characters, so a long path or address shows whole.
    location_.setMinimumContentsLength(48);
    location_.setAccessibleName(tr("Library location"));
    label_.setBuddy(&location_);
    row_.addWidget(&location_, 1);
    browse_.setAccessibleName(tr("Choose a library file"));
    row_.addWidget(&browse_);
    layout_.addLayout(&row_);
    layout_.addWidget(&buttons_);
    connect(&buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(&browse_, &QPushButton::clicked, this, &OpenLibraryDialog::browse);
}

QString OpenLibraryDialog::location() const {
    return location_.currentText().trimmed();
}

void OpenLibraryDialog::browse() {
    const QString file = AskFileToOpen(
        this, tr("Open Library"), tr("SQLite libraries (*.sqlite *.sqlite3 *.db);;All files (*)"));
    // A cancelled file dialog gives empty text and leaves the typed location as it was.
    if (!file.isEmpty()) {
        location_.setEditText(file);
    }
}

} // namespace varne::records
