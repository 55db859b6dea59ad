#pragma once

#include "library/RecordSelection.h"

#include <QStringList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QTimer;

namespace varne::records {

// The filters above the table, each the twin of a selection option of `varne history` and
// `varne export`: the search box (--search), the kind (--kind), the date range (--since,
// --until) and "new in the latest download" (--new).
class RecordFilterBar : public QWidget {
    Q_OBJECT
public:
    explicit RecordFilterBar(QWidget* parent = nullptr);

    // The kinds offered: those present in the library.
    void setKinds(const QStringList& kinds);
    library::RecordFilter filter() const;
    // Puts the keyboard focus in the search box, its text selected (Ctrl+F).
    void focusSearch();
    // Clears every filter.
    void clear();
    // Clears every filter but "new in the latest download", which it sets.
    void showOnlyNew();

    QLineEdit* searchBox() const { return search_; }
    QComboBox* kindBox() const { return kind_; }
    QCheckBox* sinceCheck() const { return sinceOn_; }
    QDateEdit* sinceEdit() const { return since_; }
    QCheckBox* untilCheck() const { return untilOn_; }
    QDateEdit* untilEdit() const { return until_; }
    QCheckBox* newCheck() const { return new_; }

signals:
    // A filter changed; typing in the search box signals once it pauses.
    void filterChanged();

private:
    void setOnlyNew(bool onlyNew);

    QLineEdit* search_;
    QComboBox* kind_;
    QCheckBox* sinceOn_;
    QDateEdit* since_;
    QCheckBox* untilOn_;
    QDateEdit* until_;
    QCheckBox* new_;
    QTimer* typing_;
};

} // namespace varne::records
