#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace varne::records {

// The window's file dialogs: as QFileDialog's static functions, but never opening a file of the
// folder they show.
//
// Qt's own dialog, and the desktop's dialogs that run inside the program, open each file shown to
// read its first bytes and tell its type. Closing such a file ends every lock this program holds
// on it (POSIX locks belong to the process, not to the descriptor), and an open SQLite library's
// locks are such locks: with them gone, another program may checkpoint the library and shrink its
// shared-memory index under the window's readers. These dialogs tell a file's type by its name.
// On Windows, where a lock belongs to its own handle, the system's dialog is used.
QString AskFileToOpen(QWidget* parent, const QString& caption, const QString& filters);
QStringList AskFilesToOpen(QWidget* parent, const QString& caption, const QString& filters);
// `suggested` is the file name (or path) offered; `selectedFilter`, when given, is the filter
// chosen first and receives the one chosen.
QString AskFileToSave(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filters, QString* selectedFilter = nullptr);

} // namespace varne::records
