/*
 * Keeps the asset tree, the due list and the drift plot filled from the open library. Each view's
 * data is read through a BackgroundRead: the worker lambda queries the library and returns a
 * function that updates the widgets, or no function when there is nothing to show. reload
 * refreshes all three views. showDue and showDrift also run alone when their docks become visible
 * or the chosen node or day count changes. A counter for each read kind lets a result overtaken by
 * a newer request be dropped, and the session's closing signal empties both readers' locations.
 */
#include "records/AssetPanels.h"

#include "export/DriftSeries.h"
#include "library/Assets.h"
#include "library/DueDates.h"
#include "library/LibraryContents.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"
#include "library/RecordSelection.h"
#include "records/AssetTree.h"
#include "records/DriftPlotDock.h"
#include "records/DueListDock.h"
#include "records/LibraryChanges.h"
#include "records/LibrarySession.h"
#include "records/MessageBar.h"
#include "records/WindowWording.h"

#include <QDate>

namespace varne::records {

AssetPanels::AssetPanels(LibrarySession& session, AssetTree& tree, DueListDock& due,
                         DriftPlotDock& drift, LibraryChanges& changes, MessageBar& messages,
                         QObject* parent)
    : QObject(parent), session_(session), tree_(tree), due_(due), drift_(drift), changes_(changes),
      messages_(messages) {
    // Only a visible plot is read again when the chosen node changes; a hidden plot is read when
    // its visibilityChanged reports it shown.
    connect(&tree_, &AssetTree::scopeChosen, this, [this] {
        if (drift_.isVisible()) {
            showDrift();
        }
    });
    connect(&due_, &DueListDock::withinChanged, this, &AssetPanels::showDue);
    // The tree's states follow the days the due list asks about, at once.
    connect(&due_, &DueListDock::withinChanged, this,
            [this](int days) { tree_.assets().setDueWindow(QDate::currentDate(), days); });
    // reload reads the due list only while it is visible, so a dock shown again may be stale and
    // is read afresh here.
    connect(&due_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            showDue();
        }
    });
    // The tree takes focus only when it has a node for the activated path; otherwise nothing
    // changes.
    connect(&due_, &DueListDock::assetActivated, this, [this](const QString& path) {
        if (tree_.choose({AssetScope::Kind::Asset, path})) {
            tree_.setFocus(Qt::OtherFocusReason);
        }
    });
    // Reads of a library let go of are never shown.
    connect(&session_, &LibrarySession::closing, this, [this] {
        // Clearing the flag makes the next followSession point reads_ at whatever library is
        // opened next.
        reads_.setLocation(std::nullopt);
        readsFollowSession_ = false;
        driftReads_.setLocation(std::nullopt);
    });
    // Tree and due-list failures go to the message bar, while drift failures are shown inside the
    // plot itself.
    connect(&reads_, &BackgroundRead::readFailed, this, &AssetPanels::tellReadFailure);
    connect(&driftReads_, &BackgroundRead::readFailed, this, [this](const QString& reason) {
        drift_.clear(tr("The tests of %1 could not be read: %2").arg(drift_.asset(), reason));
    });
    connect(&drift_, &QDockWidget::visibilityChanged, this, [this](bool visible) {
        if (visible) {
            showDrift();
        }
    });
}

namespace {

// The tree and due reads share the one reads_ reader and are passed different slot numbers to tell
// them apart.
enum ReadSlot { kTreeRead, kDueRead };

} // namespace

// reads_ takes the session's location once, on the first read after construction or after a close,
// and keeps it until the session closes.
void AssetPanels::followSession() {
    if (!readsFollowSession_) {
        reads_.setLocation(session_.location());
        readsFollowSession_ = true;
    }
}

// With no library open, every view is emptied at once and no read is started.
void AssetPanels::reload() {
    if (session_.library() == nullptr) {
        tree_.clear();
        due_.clear();
        changes_.updateActions();
        return;
    }
    followSession();
    // Only the newest read is shown: one begun before a change may end after it.
    const std::uint64_t asked = ++treeReadsAsked_;
    reads_.start(kTreeRead,
                 [this, asked](library::RecordLibrary& library) -> std::function<void()> {
                     if (asked != treeReadsAsked_) {
                         return {};
                     }
                     try {
                         // The tests of no asset: all of them but those assigned.
                         const library::TestTally tally = library::TallyTests(library);
                         auto assets = library::ListAssets(library, std::nullopt);
                         return [this, asked, assets = std::move(assets), tally] {
                             if (asked != treeReadsAsked_) {
                                 return;
                             }
                             tree_.showAssets(assets, tally.tests, tally.tests - tally.assigned);
                             // The actions are updated again once the tree holds the new assets,
                             // since they depend on what it shows.
                             changes_.updateActions();
                         };
                     } catch (const library::LibraryError& e) {
                         // A failed read empties the tree rather than leaving counts that may no
                         // longer hold.
                         return [this, reason = QString::fromStdString(e.what())] {
                             tree_.clear();
                             tellReadFailure(reason);
                             changes_.updateActions();
                         };
                     }
                 });
    if (due_.isVisible()) {
        showDue();
    }
    if (drift_.isVisible()) {
        showDrift();
    }
    // The actions are updated now, before any read ends, so they match the state the reads were
    // started from.
    changes_.updateActions();
}

// today is fixed when the read is asked for, so the due list and the dates it is compared against
// use the same day.
void AssetPanels::showDue() {
    if (session_.library() == nullptr) {
        due_.clear();
        return;
    }
    followSession();
    const QDate today = QDate::currentDate();
    const int within = due_.withinDays();
    // Unlike the tree read, the query always runs; only its result is checked against the newest
    // request.
    const std::uint64_t asked = ++dueReadsAsked_;
    reads_.start(
        kDueRead,
        [this, asked, today, within](library::RecordLibrary& library) -> std::function<void()> {
            try {
                auto due = library::DueAssets(library, today, within);
                return [this, asked, due = std::move(due), today] {
                    if (asked == dueReadsAsked_) {
                        due_.setAssets(due, today);
                    }
                };
            } catch (const library::LibraryError& e) {
                return [this, reason = QString::fromStdString(e.what())] {
                    due_.clear();
                    tellReadFailure(reason);
                };
            }
        });
}

// Reads every test of the chosen asset at full detail and turns them into drift series for the
// plot.
void AssetPanels::showDrift() {
    const library::AssetOverview* chosen = tree_.chosenAsset();
    const std::optional<library::LibraryLocation>& location = session_.location();
    if (session_.library() == nullptr || !location || chosen == nullptr) {
        driftReads_.setLocation(std::nullopt); // nothing read for an earlier asset is shown
        drift_.clear(tr("Choose an asset in the tree to plot how its quantities drift."));
        return;
    }
    // A subtree of many tests takes seconds to read: the window goes on meanwhile. On a thread
    // of its own, so that the tree and the due list are not read after it; only the asset
    // chosen last is shown (a new location drops what was read before it).
    const QString path = QString::fromStdString(chosen->asset.path);
    drift_.showLoading(path);
    driftReads_.setLocation(*location);
    // The path is captured by value, so the result is labelled with the asset it was read for even
    // if the tree's choice has moved on.
    driftReads_.start(0, [this, path](library::RecordLibrary& library) -> std::function<void()> {
        try {
            library::RecordFilter filter;
            filter.asset = path.toStdString();
            auto series =
                DriftSeriesOf(library::SelectRecords(library, filter, library::RecordDetail::Full));
            return [this, path, series = std::move(series)] { drift_.setSeries(path, series); };
        } catch (const library::LibraryError& e) {
            return [this, path, reason = QString::fromStdString(e.what())] {
                drift_.clear(tr("The tests of %1 could not be read: %2").arg(path, reason));
            };
        }
    });
}

// The reason from the library is reworded by ReadFailureInWindowWords before it reaches the
// message bar.
void AssetPanels::tellReadFailure(const QString& reason) {
    messages_.showMessage(MessageBar::Kind::Error, ReadFailureInWindowWords(reason));
}

} // namespace varne::records
