/*
 * Changes QDateEdit's key and focus handling so dates can be typed in ISO order.
 * sectionFilledByDigit_ records whether the last digit typed moved the cursor on to the next
 * section; keyPressEvent reads and sets it, and any focus change clears it.
 */
#include "records/IsoDateEdit.h"

#include <QApplication>
#include <QClipboard>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace varne::records {

namespace {

constexpr auto kIsoFormat = "yyyy-MM-dd";

bool isDigit(const QKeyEvent& event) {
    return event.text().size() == 1 && event.text().front().isDigit();
}

} // namespace

IsoDateEdit::IsoDateEdit(QWidget* parent) : QDateEdit(parent) {
    setDisplayFormat(QLatin1String(kIsoFormat));
}

void IsoDateEdit::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::Paste)) {
        // The clipboard text is trimmed and read as an ISO date; if it does not parse, the key
        // goes on to the plain handling below.
        const QDate pasted =
            QDate::fromString(QApplication::clipboard()->text().trimmed(), Qt::ISODate);
        if (pasted.isValid()) {
            setDate(pasted);
            sectionFilledByDigit_ = false;
            event->accept();
            return;
        }
    }
    // For example, typing "2025" fills the year, moves on to the month and sets the flag, so the
    // "-" that follows is swallowed. A "-" typed after "1" in the month passes through and moves
    // on as usual.
    if (event->text() == QLatin1String("-") && sectionFilledByDigit_) {
        sectionFilledByDigit_ = false;
        event->accept();
        return;
    }
    const int before = currentSectionIndex();
    QDateEdit::keyPressEvent(event);
    // The flag is set only when a digit itself moved the section; any other key clears it.
    sectionFilledByDigit_ = isDigit(*event) && currentSectionIndex() != before;
}

void IsoDateEdit::focusInEvent(QFocusEvent* event) {
    QDateEdit::focusInEvent(event);
    // However the field got the focus (a click on its day, Tab), typing starts with the year:
    // a date is typed from its start.
    if (event->reason() != Qt::PopupFocusReason && event->reason() != Qt::ActiveWindowFocusReason) {
        setSelectedSection(QDateTimeEdit::YearSection);
    }
    sectionFilledByDigit_ = false;
}

void IsoDateEdit::focusOutEvent(QFocusEvent* event) {
    sectionFilledByDigit_ = false;
    QDateEdit::focusOutEvent(event);
}

} // namespace varne::records
