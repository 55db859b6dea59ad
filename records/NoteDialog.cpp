/*
 * A dialog for one note on a test. The label names the test and the editor takes free text. The
 * Add Note button is enabled only while note() is non-empty and at most library::kLongestNote
 * characters. Each edit counts again and shows or hides the length warning. Ctrl+Return and
 * Ctrl+Enter accept only through the same enabled test, so a shortcut cannot add what the button
 * refuses.
 */
#include "records/NoteDialog.h"

#include "library/TextBounds.h"

#include <QPushButton>
#include <QRegularExpression>
#include <algorithm>
#include <cstddef>

namespace varne::records {

NoteDialog::NoteDialog(const QString& testId, QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("noteDialog"));
    setWindowTitle(tr("Add Note"));
    label_.setText(tr("A &note on test %1, kept with the time and your login name (notes are "
                      "never changed; line breaks become spaces):")
                       .arg(testId));
    label_.setWordWrap(true);
    label_.setBuddy(&editor_);
    editor_.setAccessibleName(tr("Note"));
    editor_.setTabChangesFocus(true);
    editor_.setLineWrapMode(QPlainTextEdit::WidgetWidth);
    const QFontMetrics metrics = editor_.fontMetrics();
    // At least about 60 average characters wide and 6 lines high, measured in the editor's own
    // font.
    editor_.setMinimumSize(metrics.averageCharWidth() * 60, metrics.lineSpacing() * 6);
    layout_.addWidget(&label_);
    layout_.addWidget(&editor_, 1);
    layout_.addWidget(&buttons_);
    buttons_.button(QDialogButtonBox::Ok)->setText(tr("&Add Note"));
    buttons_.button(QDialogButtonBox::Ok)->setEnabled(false);
    length_.setVisible(false);
    // Inserted at index 2, between the editor and the buttons, which are already in the layout.
    layout_.insertWidget(2, &length_);
    connect(&editor_, &QPlainTextEdit::textChanged, this, [this] {
        // Counted on note(), the joined and trimmed text: a run of breaks counts as the one space
        // it becomes, and blanks at the ends count for nothing.
        const QString text = note();
        // Characters as the library counts them: code points, a surrogate pair one.
        const qsizetype characters =
            text.size() -
            std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
        const bool tooLong = static_cast<std::size_t>(characters) > library::kLongestNote;
        length_.setText(
            tr("%1 characters: a note has at most %2.").arg(characters).arg(library::kLongestNote));
        length_.setVisible(tooLong);
        // A text of only blanks and breaks is empty after note(), which keeps the button off.
        buttons_.button(QDialogButtonBox::Ok)->setEnabled(!text.isEmpty() && !tooLong);
    });
    // Return breaks a line in the editor: Ctrl+Return adds the note, as in most editors' forms.
    accept_.setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)});
    addAction(&accept_);
    connect(&accept_, &QAction::triggered, this, [this] {
        if (buttons_.button(QDialogButtonBox::Ok)->isEnabled()) {
            accept();
        }
    });
    connect(&buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(&buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

QString NoteDialog::note() const {
    // Any run of line or paragraph breaks, with the blanks around it, becomes one space: "a \n\n
    // b" gives "a b". Blanks inside a line stay, and the ends are trimmed.
    static const QRegularExpression lineBreaks(
        QStringLiteral("\\s*[\\r\\n\\x{2028}\\x{2029}]+\\s*"));
    QString text = editor_.toPlainText();
    text.replace(lineBreaks, QStringLiteral(" "));
    return text.trimmed();
}

} // namespace varne::records
