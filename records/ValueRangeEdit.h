#pragma once

#include "assessment/ValueRange.h"

#include <QLineEdit>
#include <optional>

namespace varne::records {

// The filter bar's twin of --value: a measured value's range typed as "Pick up=4A..6A". The
// range is taken when typing ends (Enter or leaving the box); a malformed one is not taken:
// the box says why and the range before it stays.
class ValueRangeEdit : public QLineEdit {
    Q_OBJECT
public:
    explicit ValueRangeEdit(QWidget* parent = nullptr);

    // The range taken; none when the box is empty.
    const std::optional<assessment::ValueRange>& range() const { return range_; }
    // Why the text typed was not taken; empty when it was.
    const QString& problem() const { return problem_; }
    // Empties the box without signalling.
    void clearRange();

signals:
    // The range taken changed.
    void rangeChanged();

private:
    void take();

    std::optional<assessment::ValueRange> range_;
    QString problem_;
    QAction* warning_ = nullptr;
};

} // namespace varne::records
