#pragma once

#include <QAction>
#include <QByteArray>
#include <QMenu>
#include <QObject>
#include <QString>

class QHeaderView;

namespace varne::records {

// The table's columns as the user arranges them: moved by dragging their headers, hidden and
// shown again from the header's context menu, put back as they came by Reset Columns (View
// menu, and the context menu). The arrangement is kept per library engine (an SQLite file and a
// PostgreSQL server are often used for different work), as RecordsSettings keeps it.
class ColumnLayout : public QObject {
    Q_OBJECT
public:
    // Takes the header's present arrangement as the one Reset Columns puts back.
    explicit ColumnLayout(QHeaderView& header, QObject* parent = nullptr);

    QAction& resetAction() { return reset_; }
    // The header's context menu (built when shown).
    QMenu& menu() { return menu_; }

    // Shows the arrangement kept for `engine` ("sqlite", "postgresql"), after keeping the one
    // shown for the engine before it.
    void useEngine(const QString& engine);
    // Keeps the arrangement shown for the engine in use.
    void save() const;
    void reset();
    // Hides or shows a column; the last column shown is never hidden.
    void setColumnShown(int column, bool shown);

private:
    void fillMenu();

    QHeaderView& header_;
    QByteArray default_;
    QString engine_;
    QAction reset_{this};
    QMenu menu_;
};

} // namespace varne::records
