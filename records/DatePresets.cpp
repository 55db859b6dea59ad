/*
 * Builds the filter bar's date ranges from `today`: whole calendar years by year number, and the
 * last 12 months from the day after today a year back through today, inclusive.
 */
#include "records/DatePresets.h"

#include <QCoreApplication>

namespace varne::records {

std::vector<DatePreset> DatePresets(QDate today) {
    const auto tr = [](const char* text) {
        return QCoreApplication::translate("varne::records::DatePresets", text);
    };
    const int year = today.year();
    return {
        {tr("This year"), QDate(year, 1, 1), QDate(year, 12, 31)},
        {tr("Last year"), QDate(year - 1, 1, 1), QDate(year - 1, 12, 31)},
        {tr("Last 12 months"), today.addYears(-1).addDays(1), today},
    };
}

} // namespace varne::records
