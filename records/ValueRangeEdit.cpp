/*
 * A line edit that parses a value range when typing ends and keeps the last range that parsed.
 * When the text does not parse, a warning icon and the tooltip show the parser's message.
 * rangeChanged is emitted only when the range taken differs from the one before.
 */
#include "records/ValueRangeEdit.h"

#include <QAction>
#include <QStyle>

namespace varne::records {

namespace {

const char* const kHint = QT_TRANSLATE_NOOP(
    "varne::records::ValueRangeEdit",
    "Tests with a value of the quantity in the range, both ends included; either end may be left "
    "out (Pick up=4A..6A, Pick up=..6A, Time=40ms..). Enter takes it.");

} // namespace

ValueRangeEdit::ValueRangeEdit(QWidget* parent) : QLineEdit(parent) {
    setPlaceholderText(tr("Value, e.g. Pick up=4A..6A"));
    setClearButtonEnabled(true);
    setAccessibleName(tr("Value range"));
    setToolTip(tr(kHint));
    setMinimumWidth(fontMetrics().averageCharWidth() * 18);
    // Hidden until a parse fails; take() shows and hides it.
    warning_ =
        addAction(style()->standardIcon(QStyle::SP_MessageBoxWarning), QLineEdit::TrailingPosition);
    warning_->setVisible(false);
    connect(this, &QLineEdit::editingFinished, this, &ValueRangeEdit::take);
    // The clear button empties the box at once.
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty() && !hasFocus()) {
            take();
        }
    });
}

// The blocker keeps textChanged from reaching take(), so clearing emits no rangeChanged.
void ValueRangeEdit::clearRange() {
    const QSignalBlocker blocker(this);
    clear();
    range_.reset();
    problem_.clear();
    warning_->setVisible(false);
    setToolTip(tr(kHint));
}

void ValueRangeEdit::take() {
    std::optional<assessment::ValueRange> taken;
    const QString text = this->text().trimmed();
    if (!text.isEmpty()) {
        const auto parsed = assessment::ParseValueRange(text.toStdString());
        // On failure, range_ stays as it was and nothing is emitted.
        if (!parsed) {
            problem_ = QString::fromStdString(parsed.error());
            warning_->setToolTip(problem_);
            warning_->setVisible(true);
            setToolTip(problem_);
            return;
        }
        taken = *parsed;
    }
    problem_.clear();
    warning_->setVisible(false);
    setToolTip(tr(kHint));
    const auto textOf = [](const std::optional<assessment::ValueRange>& r) {
        return r ? r->text : std::string();
    };
    // Comparing presence as well keeps a range with empty text apart from no range. Going from
    // 4A..6A to an empty box emits once.
    if (textOf(taken) != textOf(range_) || taken.has_value() != range_.has_value()) {
        range_ = std::move(taken);
        emit rangeChanged();
    }
}

} // namespace varne::records
