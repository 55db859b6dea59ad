#pragma once

#include <QDateEdit>

namespace varne::records {

// A date field that takes a date typed as ISO writes it: "2025-01-01" gives 1 January 2025.
// A plain date edit moves on to the next section by itself when a section is full (the four
// digits of the year), and then the "-" typed after it moves on once more, so the month typed
// lands in the day; here the "-" that follows a full section is taken as already done, and the
// field given the focus (a click on its day, Tab) starts with the year. A date pasted whole is
// taken as a date too.
class IsoDateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit IsoDateEdit(QWidget* parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    bool sectionFilledByDigit_ = false;
};

} // namespace varne::records
