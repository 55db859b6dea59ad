/*
 * Fills two status bar labels from the session, the table model and the filter bar. update()
 * rereads all three and rewrites the labels, and text() joins whatever they last held.
 */
#include "records/StatusCounts.h"

#include "library/RecordLibrary.h"
#include "records/LibrarySession.h"
#include "records/RecordFilterBar.h"
#include "records/RecordTableModel.h"

namespace varne::records {

StatusCounts::StatusCounts(const LibrarySession& session, const RecordTableModel& model,
                           const RecordFilterBar& filterBar, QObject* parent)
    : QObject(parent), session_(session), model_(model), filterBar_(filterBar) {
    count_.setAccessibleName(tr("Tests shown"));
    library_.setAccessibleName(tr("Library"));
    library_.setTextInteractionFlags(Qt::TextSelectableByMouse);
}

QString StatusCounts::text() const {
    return count_.text() + QStringLiteral(" — ") + library_.text();
}

void StatusCounts::update() {
    const library::RecordLibrary* library = session_.library();
    // With no library open, the library label still names the session's location when there is
    // one; otherwise it is cleared.
    if (library == nullptr) {
        count_.setText(tr("No library open"));
        library_.setText(session_.location()
                             ? QString::fromStdString(session_.location()->describe())
                             : QString());
        return;
    }
    const qlonglong shown = model_.shownCount();
    // While counting, only the total is known. The library label keeps its earlier text, because
    // this returns before it is set.
    if (model_.counting()) {
        count_.setText(tr("Counting the tests shown of %1…").arg(model_.totalCount()));
        return;
    }
    // The inner arg fills %1 of the plural form, so the outer one fills %2. For example, 5 of 40
    // gives "5 tests shown of 40", and 1 of 40 gives "1 test shown of 40".
    QString count = (shown == 1 ? tr("1 test shown of %1") : tr("%1 tests shown of %2").arg(shown))
                        .arg(model_.totalCount());
    if (filterBar_.scope().kind == AssetScope::Kind::Asset) {
        count += tr(" · asset %1 and below").arg(filterBar_.scope().path);
    } else if (filterBar_.scope().kind == AssetScope::Kind::Unassigned) {
        count += tr(" · of no asset");
    }
    if (model_.sorting()) {
        count += tr(" · sorting…");
    }
    count_.setText(count);
    library_.setText(tr("Library: %1").arg(QString::fromStdString(library->location().describe())));
}

} // namespace varne::records
