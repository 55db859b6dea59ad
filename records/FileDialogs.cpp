/*
 * Builds the program's open and save dialogs on QFileDialog, each paired with an icon provider
 * that tells a file's type from its name through the MIME database, so listing a folder reads no
 * file's contents. Each public function creates the provider on its stack before the dialog, so
 * the provider outlives the dialog. Ask then turns off the native dialog and installs the
 * provider, except on Windows, where the system's dialog runs. The open functions return the first
 * or all chosen files; the save function can also preselect a filter and report back the one
 * chosen.
 */
#include "records/FileDialogs.h"

#include <QFileDialog>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QIcon>
#include <QMimeDatabase>

namespace varne::records {

namespace {

// Icons and type names from the file's name alone (the folder's own icon for folders).
class NameOnlyIconProvider : public QFileIconProvider {
public:
    using QFileIconProvider::icon;

    QIcon icon(const QFileInfo& info) const override {
        // Folders take the style's folder icon directly, with no type lookup.
        if (info.isDir()) {
            return icon(IconType::Folder);
        }
        const QMimeType type = typeOf(info);
        // Falls back in turn from the type's own theme icon, to its generic theme icon, to the
        // plain file icon.
        return QIcon::fromTheme(type.iconName(),
                                QIcon::fromTheme(type.genericIconName(), icon(IconType::File)));
    }

    QString type(const QFileInfo& info) const override { return typeOf(info).comment(); }

private:
    QMimeType typeOf(const QFileInfo& info) const {
        // MatchExtension matches on the name only, never on content; a name with no match yields
        // the database's default type.
        return types_.mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    }

    QMimeDatabase types_;
};

// Runs `dialog` as the program's file dialog, telling types with `icons` (which outlives the
// dialog and the thread that lists its folders); whether the user accepted.
bool Ask(QFileDialog& dialog, NameOnlyIconProvider& icons) {
#ifdef Q_OS_WIN
    Q_UNUSED(icons);
#else
    // Only Qt's own dialog uses an icon provider, so the native dialog is turned off before the
    // provider is set.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setIconProvider(&icons);
#endif
    return dialog.exec() == QDialog::Accepted;
}

} // namespace

QString AskFileToOpen(QWidget* parent, const QString& caption, const QString& filters) {
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, caption, QString(), filters);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // value(0) gives an empty string when nothing was selected.
    return Ask(dialog, icons) ? dialog.selectedFiles().value(0) : QString();
}

QStringList AskFilesToOpen(QWidget* parent, const QString& caption, const QString& filters) {
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, caption, QString(), filters);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    return Ask(dialog, icons) ? dialog.selectedFiles() : QStringList();
}

QString AskFileToSave(QWidget* parent, const QString& caption, const QString& suggested,
                      const QString& filters, QString* selectedFilter) {
    NameOnlyIconProvider icons;
    QFileDialog dialog(parent, caption, suggested, filters);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // An empty filter string leaves the dialog's first filter chosen.
    if (selectedFilter && !selectedFilter->isEmpty()) {
        dialog.selectNameFilter(*selectedFilter);
    }
    if (!Ask(dialog, icons)) {
        return {};
    }
    // Written only once the dialog is accepted; a cancelled dialog leaves the caller's filter
    // unchanged.
    if (selectedFilter) {
        *selectedFilter = dialog.selectedNameFilter();
    }
    return dialog.selectedFiles().value(0);
}

} // namespace varne::records
