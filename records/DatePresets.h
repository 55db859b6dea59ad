#pragma once

#include <QDate>
#include <QString>
#include <vector>

namespace varne::records {

// The date ranges the filter bar offers at a click: this year, last year, the last 12 months
// (today and the 365 or 366 days before it that make a year).
struct DatePreset {
    QString name;
    QDate first;
    QDate last;
};

std::vector<DatePreset> DatePresets(QDate today);

} // namespace varne::records
