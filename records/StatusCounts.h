#pragma once

#include <QLabel>
#include <QObject>
#include <QString>

namespace varne::records {

class LibrarySession;
class RecordFilterBar;
class RecordTableModel;

// The status bar's account of the table: how many tests are shown of how many (and of which
// asset), or that they are still being counted, and which library is open.
class StatusCounts : public QObject {
    Q_OBJECT
public:
    StatusCounts(const LibrarySession& session, const RecordTableModel& model,
                 const RecordFilterBar& filterBar, QObject* parent = nullptr);

    QLabel& countLabel() { return count_; }
    QLabel& libraryLabel() { return library_; }
    // Both labels' texts, as one line.
    QString text() const;
    void update();

private:
    const LibrarySession& session_;
    const RecordTableModel& model_;
    const RecordFilterBar& filterBar_;
    QLabel count_;
    QLabel library_;
};

} // namespace varne::records
