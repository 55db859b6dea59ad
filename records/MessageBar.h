#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QToolButton>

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

    QHBoxLayout layout_{this};
    QLabel icon_{this};
    QLabel text_{this};
    QToolButton close_{this};
    Kind kind_ = Kind::Information;
};

} // namespace varne::records
