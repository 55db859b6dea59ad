#pragma once

#include <QFrame>

class QLabel;
class QToolButton;

namespace varne::records {

// A line above the table that tells what happened (an import's counts, an export saved) or what
// is wrong (a library that cannot be opened, and why), until closed or replaced.
class MessageBar : public QFrame {
    Q_OBJECT
public:
    enum class Kind { Information, Error };

    explicit MessageBar(QWidget* parent = nullptr);

    void showMessage(Kind kind, const QString& text);
    QString text() const;
    Kind kind() const { return kind_; }

protected:
    void changeEvent(QEvent* event) override;

private:
    void restyle();

    QLabel* icon_;
    QLabel* text_;
    QToolButton* close_;
    Kind kind_ = Kind::Information;
};

} // namespace varne::records
