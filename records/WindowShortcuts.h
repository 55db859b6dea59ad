#pragma once

#include <QKeySequence>
#include <QObject>

class QWidget;

namespace varne::records {

// Keeps a window's own shortcuts working while one of its fields has the keyboard focus. A line
// edit claims many Ctrl keys for itself on Linux (Ctrl+E "end of line", Ctrl+K, Ctrl+U …) before
// the window's actions see them; this filter declines such a claim when an enabled action of the
// window has the key, so Export, Import, Print … work from the search box, the date fields and
// the combo boxes alike. The editing keys every field is expected to keep (copy, cut, paste,
// undo, redo, select all, delete) stay with the field.
class WindowShortcuts : public QObject {
public:
    // Watches the fields of `window` (the filter sits on the application, so fields made later
    // are covered too); ends with `window`.
    explicit WindowShortcuts(QWidget& window);
    ~WindowShortcuts() override;

    // Whether `keys` is the shortcut of an enabled action of the window.
    bool isWindowShortcut(const QKeySequence& keys) const;
    // Whether a field keeps `keys` for its editing, however the window uses it.
    static bool isEditingKey(const QKeySequence& keys);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget& window_;
};

} // namespace varne::records
