#pragma once

#include <QAction>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace varne::records {

// Asks for the text of a note on a test: an editor of many lines that takes a note as long as
// `varne note` takes (library::kLongestNote characters; no field's cap cuts a pasted note short,
// and a longer one is said to be so, not cut). A note is one line: the line breaks of the text
// become spaces, as `varne note` joins its words.
class NoteDialog : public QDialog {
    Q_OBJECT
public:
    NoteDialog(const QString& testId, QWidget* parent = nullptr);

    // The note as it is added: its lines joined with spaces.
    QString note() const;
    QPlainTextEdit& editor() { return editor_; }
    QDialogButtonBox& buttons() { return buttons_; }

private:
    QVBoxLayout layout_{this};
    QLabel label_{this};
    QPlainTextEdit editor_{this};
    QLabel length_{this}; // shown when the note is longer than the library keeps
    QAction accept_{this};
    QDialogButtonBox buttons_{QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this};
};

} // namespace varne::records
