#pragma once

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QStringList>
#include <QVBoxLayout>

namespace varne::records {

// File > Open Library: a library's location as the user writes it (an SQLite file, or a
// postgresql:// address), typed, picked from the libraries opened before, or browsed for.
class OpenLibraryDialog : public QDialog {
    Q_OBJECT
public:
    OpenLibraryDialog(const QStringList& recentLibraries, QWidget* parent = nullptr);

    // The location given, without blanks at either end; empty for none.
    QString location() const;

private:
    void browse();

    QVBoxLayout layout_{this};
    QLabel label_;
    QHBoxLayout row_;
    QComboBox location_{this};
    QPushButton browse_;
    QDialogButtonBox buttons_{QDialogButtonBox::Open | QDialogButtonBox::Cancel, this};
};

} // namespace varne::records
