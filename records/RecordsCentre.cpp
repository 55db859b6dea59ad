/*
 * Builds the records window's centre: a vertical stack of the filter bar, a padded row holding the
 * message bar, and a horizontal splitter of the asset tree, the table and the detail pane. The
 * parts are members constructed with their parents in the header, so the constructor only arranges
 * them, and `setUpTable` configures the table once, before the splitter takes it. Column widths
 * and row heights come from the table's font metrics, so they follow the font rather than fixed
 * pixels.
 */
#include "records/RecordsCentre.h"

#include "records/RecordTableModel.h"

#include <QFontMetrics>
#include <QHeaderView>

namespace varne::records {

RecordsCentre::RecordsCentre(RecordTableModel& model, QWidget* parent) : QWidget(parent) {
    layout_.setContentsMargins(0, 0, 0, 0);
    layout_.setSpacing(0);
    layout_.addWidget(&filterBar_);
    messageLayout_.setContentsMargins(6, 0, 6, 4);
    messageLayout_.addWidget(&messages_);
    layout_.addWidget(&messageRow_);

    splitter_.setObjectName(QStringLiteral("splitter"));
    splitter_.setChildrenCollapsible(false);
    // About twenty average characters wide, e.g. 7 px × 20 = 140 px; since the splitter's children
    // cannot collapse, dragging the handle stops at this width.
    tree_.setMinimumWidth(tree_.fontMetrics().averageCharWidth() * 20);
    setUpTable(model);
    splitter_.addWidget(&tree_);
    splitter_.addWidget(&table_);
    splitter_.addWidget(&detail_);
    // Extra width is shared 1:4:2 between tree, table and detail, e.g. 700 spare pixels give 100,
    // 400 and 200.
    splitter_.setStretchFactor(0, 1);
    splitter_.setStretchFactor(1, 4);
    splitter_.setStretchFactor(2, 2);
    // Stretch 1 gives the splitter all spare height; the filter bar and message row keep their own
    // heights.
    layout_.addWidget(&splitter_, 1);
    // Tab runs from search to kind, and from the new-only check into the tree and then the table.
    setTabOrder(filterBar_.searchBox(), filterBar_.kindBox());
    setTabOrder(filterBar_.newCheck(), &tree_);
    setTabOrder(&tree_, &table_);
}

void RecordsCentre::setUpTable(RecordTableModel& model) {
    table_.setModel(&model);
    // `assetPaths_` is a member parented to the table and declared after it in the header.
    table_.setItemDelegateForColumn(RecordTableModel::AssetColumn, &assetPaths_);
    // Rows dragged onto the tree go to its asset.
    table_.setDragEnabled(true);
    table_.setDragDropMode(QAbstractItemView::DragOnly);
    table_.setContextMenuPolicy(Qt::ActionsContextMenu);
    table_.setAccessibleName(tr("Tests"));
    table_.setSelectionBehavior(QAbstractItemView::SelectRows);
    table_.setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_.setAlternatingRowColors(true);
    table_.setShowGrid(false);
    table_.setWordWrap(false);
    table_.setSortingEnabled(true);
    // Tab then leaves the table rather than stepping through its cells, so the tab order set in
    // the constructor holds.
    table_.setTabKeyNavigation(false);
    table_.verticalHeader()->hide();
    // Fixed rows: a million of them cost the view nothing until shown.
    table_.verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // One line of text plus 8 px, e.g. a 16 px font gives 24 px rows.
    table_.verticalHeader()->setDefaultSectionSize(table_.fontMetrics().height() + 8);
    QHeaderView* header = table_.horizontalHeader();
    // The time column, newest first, is the sort the table shows before the user picks another.
    header->setSortIndicator(RecordTableModel::TimeColumn, Qt::DescendingOrder);
    header->setSectionResizeMode(QHeaderView::Interactive);
    header->setStretchLastSection(true);
    header->setHighlightSections(false);
    const QFontMetrics metrics = table_.fontMetrics();
    // Three average characters of slack, e.g. 3 × 7 px = 21 px, added to each width measured from
    // a sample text.
    const int padding = 3 * metrics.averageCharWidth();
    // Measured from a sample of the column's text, so the width follows the font.
    header->resizeSection(RecordTableModel::IdColumn,
                          metrics.horizontalAdvance(QStringLiteral("3f2a9c01b2")) + padding);
    // Free-text columns (asset, test, result) get fixed character counts instead: 26, 30 and 44
    // average characters.
    header->resizeSection(RecordTableModel::AssetColumn, metrics.averageCharWidth() * 26);
    header->resizeSection(RecordTableModel::TimeColumn,
                          metrics.horizontalAdvance(QStringLiteral("2024-05-14 08:14:05")) +
                              padding);
    header->resizeSection(RecordTableModel::TestColumn, metrics.averageCharWidth() * 30);
    header->resizeSection(RecordTableModel::ResultColumn, metrics.averageCharWidth() * 44);
    header->resizeSection(RecordTableModel::VerdictColumn,
                          metrics.horizontalAdvance(QStringLiteral("not assessed")) + padding);
    header->resizeSection(RecordTableModel::NotesColumn,
                          metrics.horizontalAdvance(tr("Notes")) + padding);
    header->resizeSection(RecordTableModel::DownloadsColumn,
                          metrics.horizontalAdvance(QStringLiteral("12 (first 2026-12-11 15:02)")) +
                              padding);
    // The result next to its test: on a laptop's screen it is in reach beside the detail pane
    // (the asset, the notes and the verdict follow it).
    header->moveSection(header->visualIndex(RecordTableModel::ResultColumn),
                        header->visualIndex(RecordTableModel::TestColumn) + 1);
}

} // namespace varne::records
