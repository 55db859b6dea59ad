#pragma once

class QMainWindow;

namespace varne::records {

class ColumnLayout;
class DriftPlotDock;
class DueListDock;
class LibraryChanges;
class TesterDownloadControls;
class WindowActions;

// What the records window's menus and toolbar hold.
struct MenuActions {
    WindowActions& window;
    LibraryChanges& changes;
    TesterDownloadControls& download;
    DueListDock& due;
    DriftPlotDock& drift;
    ColumnLayout& columns;
};

// Builds the window's menu bar (File, Edit, Assets, Tester, View, Help) and its main toolbar.
void BuildMenusAndToolBar(QMainWindow& window, const MenuActions& actions);

} // namespace varne::records
