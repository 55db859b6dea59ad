/*
 * Lets the window's shortcuts reach it while a text field in the window has focus. An
 * application-wide event filter watches ShortcutOverride events on fields. A key is handed to the
 * window when it has a modifier or is not a character, is not a standard editing key, and matches
 * an enabled window action's shortcut; the filter then declines the override, so Qt runs the
 * window's shortcut instead of giving the key to the field.
 */
#include "records/WindowShortcuts.h"

#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>
#include <algorithm>

namespace varne::records {

namespace {

bool isField(const QObject* watched) {
    return qobject_cast<const QLineEdit*>(watched) != nullptr ||
           qobject_cast<const QAbstractSpinBox*>(watched) != nullptr ||
           qobject_cast<const QComboBox*>(watched) != nullptr ||
           qobject_cast<const QTextEdit*>(watched) != nullptr ||
           qobject_cast<const QPlainTextEdit*>(watched) != nullptr;
}

// Disabled actions and actions scoped to a widget are not window shortcuts; only an exact match
// with one of the action's keys counts.
bool hasShortcut(const QAction& action, const QKeySequence& keys) {
    if (!action.isEnabled() || action.shortcutContext() == Qt::WidgetShortcut ||
        action.shortcutContext() == Qt::WidgetWithChildrenShortcut) {
        return false;
    }
    const QList<QKeySequence> shortcuts = action.shortcuts();
    return std::any_of(shortcuts.begin(), shortcuts.end(), [&](const QKeySequence& shortcut) {
        return shortcut.matches(keys) == QKeySequence::ExactMatch;
    });
}

} // namespace

WindowShortcuts::WindowShortcuts(QWidget& window) : QObject(&window), window_(window) {
    // Installed on the application so it sees events for every widget; eventFilter() keeps only
    // this window's fields.
    qApp->installEventFilter(this);
}

WindowShortcuts::~WindowShortcuts() {
    qApp->removeEventFilter(this);
}

// The platform's bindings for these editing keys stay with the field even when a window action
// shares one, such as Copy on Ctrl+C.
bool WindowShortcuts::isEditingKey(const QKeySequence& keys) {
    for (const auto standard : {QKeySequence::Copy, QKeySequence::Cut, QKeySequence::Paste,
                                QKeySequence::Undo, QKeySequence::Redo, QKeySequence::SelectAll,
                                QKeySequence::Delete, QKeySequence::Backspace}) {
        const QList<QKeySequence> bindings = QKeySequence::keyBindings(standard);
        if (std::any_of(bindings.begin(), bindings.end(), [&](const QKeySequence& binding) {
                return binding.matches(keys) == QKeySequence::ExactMatch;
            })) {
            return true;
        }
    }
    return false;
}

bool WindowShortcuts::isWindowShortcut(const QKeySequence& keys) const {
    // findChildren() searches recursively, so actions parented to a child object, as
    // WindowActions' are, count along with those added to the window.
    const QList<QAction*> own = window_.findChildren<QAction*>();
    const QList<QAction*> added = window_.actions();
    const auto matches = [&](const QAction* action) { return hasShortcut(*action, keys); };
    return std::any_of(own.begin(), own.end(), matches) ||
           std::any_of(added.begin(), added.end(), matches);
}

bool WindowShortcuts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::ShortcutOverride || !isField(watched)) {
        return false;
    }
    const auto* widget = static_cast<const QWidget*>(watched);
    if (widget->window() != &window_) {
        return false;
    }
    const auto* key = static_cast<const QKeyEvent*>(event);
    // Shift is left out, so shifted letters count as plain typing.
    const Qt::KeyboardModifiers modifiers =
        key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    // Plain typing (letters, shifted letters, digits) is always the field's.
    if (modifiers == Qt::NoModifier && key->key() < Qt::Key_Escape) {
        return false;
    }
    const QKeySequence keys(key->keyCombination());
    if (isEditingKey(keys) || !isWindowShortcut(keys)) {
        return false;
    }
    // Declined: the field does not take the key, and the window's shortcut runs.
    event->ignore();
    return true;
}

} // namespace varne::records
