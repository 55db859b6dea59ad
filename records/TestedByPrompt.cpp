/*
 * Asks for the "Tested by" name and keeps it in the records settings. EnsureTestedBy asks only
 * when no name is kept yet.
 */
#include "records/TestedByPrompt.h"

#include "base/LoginName.h"
#include "library/TextBounds.h"
#include "records/RecordsSettings.h"

#include <QInputDialog>
#include <QMessageBox>

namespace varne::records {

std::optional<QString> AskTestedBy(QWidget* parent) {
    RecordsSettings settings;
    const QString kept = settings.testedBy();
    // The kept name is offered first; the user's full name is offered only when none is kept.
    const QString offered = kept.isEmpty() ? QString::fromStdString(FullUserName()) : kept;
    bool ok = false;
    const QString name =
        QInputDialog::getText(parent, QObject::tr("Tested By"),
                              QObject::tr("The name the PDF reports are signed with under "
                                          "\"Tested by\" (kept for the next reports):"),
                              QLineEdit::Normal, offered, &ok)
            .trimmed();
    if (!ok) {
        return std::nullopt;
    }
    // Length is counted in code points through toUcs4, so a character outside the BMP counts once
    // rather than as two UTF-16 units.
    if (name.isEmpty() || name.contains(QLatin1Char('\n')) || name.contains(QLatin1Char('\r')) ||
        name.toUcs4().size() > static_cast<qsizetype>(library::kLongestName)) {
        QMessageBox::warning(parent, QObject::tr("Tested By"),
                             QObject::tr("The name is one line of at most %1 characters.")
                                 .arg(library::kLongestName));
        return std::nullopt;
    }
    // Only an accepted name is stored. Cancelling or a rejected name leaves the kept one
    // untouched.
    settings.setTestedBy(name);
    return name;
}

void EnsureTestedBy(QWidget* parent) {
    if (RecordsSettings().testedBy().isEmpty()) {
        AskTestedBy(parent);
    }
}

} // namespace varne::records
