#pragma once

#include <QByteArray>
#include <QSettings>
#include <QString>
#include <QStringList>

namespace varne::records {

// What the records window remembers between runs (QSettings of the program): the library
// opened last and those before it, the window's size and layout.
class RecordsSettings {
public:
    static constexpr int kMostRecentLibraries = 8;

    RecordsSettings();

    // The library opened last, as the user would write it; empty when none.
    QString lastLibrary() const;
    // Remembers a library as the last, first in the recent list.
    void setLastLibrary(const QString& location);
    QStringList recentLibraries() const;

    // The report a download from the tester writes: "txt", "docx", "pdf" or "library".
    QString downloadOutput() const;
    void setDownloadOutput(const QString& name);

    // The name under "Tested by" in the window's PDF reports; empty until the user gives one
    // (the reports then take the user's full name).
    QString testedBy() const;
    void setTestedBy(const QString& name);

    // The days ahead that the due list looks (30 when not chosen, as `varne due`).
    int dueWithinDays() const;
    void setDueWithinDays(int days);

    QByteArray geometry() const;
    void setGeometry(const QByteArray& state);
    QByteArray windowState() const;
    void setWindowState(const QByteArray& state);
    QByteArray splitterState() const;
    void setSplitterState(const QByteArray& state);
    // The table's columns (their order, widths, the hidden ones, the sort) for the libraries of
    // an engine ("sqlite", "postgresql").
    QByteArray columnState(const QString& engine) const;
    void setColumnState(const QString& engine, const QByteArray& state);

private:
    QSettings settings_;
};

} // namespace varne::records
