/*
 * Restores and keeps the window's placement through RecordsSettings. When nothing usable was kept,
 * it falls back to a window fitted to the screen and a default split.
 */
#include "records/WindowPlacement.h"

#include "records/RecordsSettings.h"
#include "records/ScreenFit.h"

#include <QFontMetrics>
#include <QMainWindow>
#include <QSplitter>

namespace varne::records {

void RestoreWindowPlacement(QMainWindow& window, QSplitter& splitter) {
    RecordsSettings settings;
    // restoreGeometry() fails on empty or unreadable data.
    if (!window.restoreGeometry(settings.geometry())) {
        FitFirstWindow(window);
    }
    window.restoreState(settings.windowState());
    if (!splitter.restoreState(settings.splitterState())) {
        const int character = window.fontMetrics().averageCharWidth();
        // 30, 100 and 62 average character widths; at 7 pixels per character that gives 210, 700
        // and 434.
        splitter.setSizes({character * 30, character * 100, character * 62});
    }
}

void KeepWindowPlacement(const QMainWindow& window, const QSplitter& splitter) {
    RecordsSettings settings;
    settings.setGeometry(window.saveGeometry());
    settings.setWindowState(window.saveState());
    settings.setSplitterState(splitter.saveState());
}

} // namespace varne::records
