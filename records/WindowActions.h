#pragma once

#include <QAction>
#include <QObject>

class QWidget;

namespace varne::records {

// The records window's own actions (File, Edit, View and Help), each with its name, keys, tip
// and icon, and each a shortcut of the window. What each does is connected by the window.
class WindowActions : public QObject {
    Q_OBJECT
public:
    explicit WindowActions(QWidget& window);

    QAction& openLibrary() { return open_; }
    QAction& importFiles() { return import_; }
    QAction& exportTests() { return export_; }
    QAction& print() { return print_; }
    QAction& quit() { return quit_; }
    QAction& find() { return find_; }
    QAction& clearFilters() { return clearFilters_; }
    QAction& selectAll() { return selectAll_; }
    QAction& copy() { return copy_; }
    QAction& reload() { return reload_; }
    // Checked while the detail pane is shown.
    QAction& details() { return details_; }
    QAction& testedBy() { return testedBy_; }
    QAction& about() { return about_; }

private:
    QAction open_{this};
    QAction import_{this};
    QAction export_{this};
    QAction print_{this};
    QAction quit_{this};
    QAction find_{this};
    QAction clearFilters_{this};
    QAction selectAll_{this};
    QAction copy_{this};
    QAction reload_{this};
    QAction details_{this};
    QAction testedBy_{this};
    QAction about_{this};
};

} // namespace varne::records
