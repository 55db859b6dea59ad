#pragma once

class QMainWindow;
class QSplitter;

namespace varne::records {

// The records window's size and place, its docks and toolbar, and the split between the tree,
// the table and the detail pane, as the user left them (RecordsSettings): restored when the
// window is made (a first window fits the screen), kept when it closes.
void RestoreWindowPlacement(QMainWindow& window, QSplitter& splitter);
void KeepWindowPlacement(const QMainWindow& window, const QSplitter& splitter);

} // namespace varne::records
