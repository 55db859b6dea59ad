#pragma once

#include "library/RecordSelection.h"
#include "records/AssetTreeModel.h"
#include "records/IsoDateEdit.h"
#include "records/ValueRangeEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QStringList>
#include <QTimer>
#include <QToolButton>
#include <QWidget>

namespace varne::records {

// The filters above the table, each the twin of a selection option of `varne history` and
// `varne export`: the asset chosen in the tree (--asset, --unassigned), the search box
// (--search), the measured value (--value), the kind (--kind), the verdict (--verdict), the date
// range (--since, --until) and "new in the latest download" (--new).
class RecordFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit RecordFilterBar(QWidget* parent = nullptr);

    // The kinds offered: those present in the library.
    void setKinds(const QStringList& kinds);
    library::RecordFilter filter() const;
    // Puts the keyboard focus in the search box, its text selected (Ctrl+F).
    void focusSearch();
    // The asset whose tests are shown (from the tree); said at the bar's start.
    void setScope(const AssetScope& scope);
    const AssetScope& scope() const { return scope_; }
    QString scopeText() const;
    // Clears every filter, the asset too.
    void clear();
    // Clears every filter but "new in the latest download", which it sets.
    void showOnlyNew();
    // Shows the tests of these days, first to last (a preset of the dates' menu).
    void setDays(QDate first, QDate last);

    QLineEdit* searchBox() { return &search_; }
    QComboBox* kindBox() { return &kind_; }
    ValueRangeEdit* valueBox() { return &value_; }
    QComboBox* verdictBox() { return &verdict_; }
    QCheckBox* sinceCheck() { return &sinceOn_; }
    QDateEdit* sinceEdit() { return &since_; }
    QCheckBox* untilCheck() { return &untilOn_; }
    QDateEdit* untilEdit() { return &until_; }
    QCheckBox* newCheck() { return &new_; }
    QToolButton* clearScopeButton() { return &clearScope_; }
    // The dates' menu: this year, last year, the last 12 months, any date.
    QToolButton* datePresetsButton() { return &datePresets_; }

signals:
    // A filter changed; typing in the search box signals once it pauses.
    void filterChanged();

private:
    void setOnlyNew(bool onlyNew);
    void buildDatePresets();

    AssetScope scope_;
    QHBoxLayout layout_{this};
    QLabel scopeLabel_{this};
    QToolButton clearScope_{this};
    QLineEdit search_{this};
    ValueRangeEdit value_{this};
    QLabel kindLabel_{this};
    QComboBox kind_{this};
    QLabel verdictLabel_{this};
    QComboBox verdict_{this};
    QCheckBox sinceOn_{this};
    IsoDateEdit since_{this};
    QCheckBox untilOn_{this};
    IsoDateEdit until_{this};
    QToolButton datePresets_{this};
    QMenu datePresetsMenu_{this};
    QCheckBox new_{this};
    QTimer typing_{this};
};

} // namespace varne::records
