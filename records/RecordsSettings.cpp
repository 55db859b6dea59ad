/*
 * Reads and writes each value the records window remembers under a fixed key of one `QSettings`
 * store named for the program. Getters return an empty string, list or array when a key was never
 * written, except the download output (`"txt"`) and the due window (30 days). `setLastLibrary`
 * keeps the recent list newest first, without repeats and capped at `kMostRecentLibraries`. Column
 * layouts are kept per engine under keys below `kColumns`, falling back to the one shared key.
 */
#include "records/RecordsSettings.h"

namespace varne::records {

namespace {

const QString kLastLibrary = QStringLiteral("library/last");
const QString kRecentLibraries = QStringLiteral("library/recent");
const QString kGeometry = QStringLiteral("window/geometry");
const QString kWindowState = QStringLiteral("window/state");
// The panes (the asset tree, the table, the detail pane) and the table's columns (ID to
// downloads, with the asset and the notes) since the window has assets: the layouts kept before
// them do not fit.
const QString kSplitter = QStringLiteral("window/panes");
// Both a key of its own (the shared layout) and the prefix of the per-engine keys, e.g.
// "window/table-columns/sqlite".
const QString kColumns = QStringLiteral("window/table-columns");
const QString kDueWithin = QStringLiteral("due/within");
constexpr int kDefaultDueWithinDays = 30;
const QString kDownloadOutput = QStringLiteral("download/output");
const QString kTestedBy = QStringLiteral("report/tested-by");

} // namespace

RecordsSettings::RecordsSettings()
    : settings_(QStringLiteral("varne"), QStringLiteral("varne-records")) {}

QString RecordsSettings::lastLibrary() const {
    return settings_.value(kLastLibrary).toString();
}

// Example: recent [a, b, c] and `b` again gives [a, c], then [b, a, c]; a ninth new location
// pushes the oldest out.
void RecordsSettings::setLastLibrary(const QString& location) {
    settings_.setValue(kLastLibrary, location);
    QStringList recent = recentLibraries();
    // Comparison is on the exact text, so two spellings of one location stay separate entries.
    recent.removeAll(location);
    recent.prepend(location);
    while (recent.size() > kMostRecentLibraries) {
        recent.removeLast();
    }
    settings_.setValue(kRecentLibraries, recent);
}

QStringList RecordsSettings::recentLibraries() const {
    return settings_.value(kRecentLibraries).toStringList();
}

QString RecordsSettings::downloadOutput() const {
    return settings_.value(kDownloadOutput, QStringLiteral("txt")).toString();
}

void RecordsSettings::setDownloadOutput(const QString& name) {
    settings_.setValue(kDownloadOutput, name);
}

QString RecordsSettings::testedBy() const {
    return settings_.value(kTestedBy).toString();
}

void RecordsSettings::setTestedBy(const QString& name) {
    settings_.setValue(kTestedBy, name);
}

int RecordsSettings::dueWithinDays() const {
    bool ok = false;
    // A stored value that is not a number, or is negative, gives 30 (e.g. "abc" or -5); 0 is kept.
    const int days = settings_.value(kDueWithin, kDefaultDueWithinDays).toInt(&ok);
    return ok && days >= 0 ? days : kDefaultDueWithinDays;
}

void RecordsSettings::setDueWithinDays(int days) {
    settings_.setValue(kDueWithin, days);
}

QByteArray RecordsSettings::geometry() const {
    return settings_.value(kGeometry).toByteArray();
}
void RecordsSettings::setGeometry(const QByteArray& state) {
    settings_.setValue(kGeometry, state);
}
QByteArray RecordsSettings::windowState() const {
    return settings_.value(kWindowState).toByteArray();
}
void RecordsSettings::setWindowState(const QByteArray& state) {
    settings_.setValue(kWindowState, state);
}
QByteArray RecordsSettings::splitterState() const {
    return settings_.value(kSplitter).toByteArray();
}
void RecordsSettings::setSplitterState(const QByteArray& state) {
    settings_.setValue(kSplitter, state);
}
QByteArray RecordsSettings::columnState(const QString& engine) const {
    // The one layout kept before there was one per engine serves both until each has its own.
    const QVariant own = settings_.value(kColumns + QLatin1Char('/') + engine);
    // `isValid` tells a missing key from a stored empty array; if the shared key is missing too,
    // the result is empty.
    return own.isValid() ? own.toByteArray() : settings_.value(kColumns).toByteArray();
}
void RecordsSettings::setColumnState(const QString& engine, const QByteArray& state) {
    // Only the engine's own key is written; the shared key stays for an engine that has not saved
    // one.
    settings_.setValue(kColumns + QLatin1Char('/') + engine, state);
}

} // namespace varne::records
