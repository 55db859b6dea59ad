/*
 * Turns an asset overview into labelled facts for a report, and works out which asset, if any, a
 * record filter names. The asset's path always comes first; other facts appear only when they have
 * a value, and due facts only when the asset has a test interval. Selection facts stay empty
 * unless the filter names an asset whose path parses and which ListAssets still finds.
 */
#include "library/AssetFacts.h"

#include "library/EditRefused.h"

namespace varne::library {

ReportFacts AssetReportFacts(const AssetOverview& overview) {
    const Asset& a = overview.asset;
    ReportFacts facts{{"Asset", a.path}};
    // Empty values add no row, so absent fields drop out of the report.
    const auto add = [&facts](const char* label, const std::string& value) {
        if (!value.empty()) {
            facts.push_back({label, value});
        }
    };
    add("Kind", a.kind);
    add("Maker", a.maker);
    add("Model", a.model);
    add("Serial number", a.serial);
    if (a.intervalMonths) {
        // Example: 1 gives "1 month", 6 gives "6 months".
        add("Test interval",
            std::to_string(*a.intervalMonths) + (*a.intervalMonths == 1 ? " month" : " months"));
    }
    if (overview.latestTest) {
        add("Latest test", LatestTestText(overview.latestTest));
    }
    if (a.intervalMonths) {
        if (overview.countsFrom) {
            add("Due counts from", overview.countsFrom->toString(Qt::ISODate).toStdString());
        }
        // With an interval set but no due date, the fact reads as never tested.
        add("Due", overview.due ? overview.due->toString(Qt::ISODate).toStdString()
                                : std::string("never tested"));
    }
    add("Asset notes", a.notes);
    return facts;
}

ReportFacts SelectionReportFacts(RecordLibrary& library, const RecordFilter& filter) {
    if (filter.asset.empty()) {
        return {};
    }
    // The parse error text is not needed: an unparseable path simply yields no facts.
    std::string ignored;
    const auto path = AssetPath::parse(filter.asset, ignored);
    if (!path) {
        return {};
    }
    try {
        const auto overview = ListAssets(library, path);
        return overview.empty() ? ReportFacts{} : AssetReportFacts(overview.front());
    } catch (const EditRefused&) { // no such asset (any more)
        return {};
    }
}

std::size_t SelectionAssetLevels(const RecordFilter& filter) {
    std::string ignored;
    // 0 for no asset or an unparseable one; otherwise the depth of the parsed path.
    const auto path = filter.asset.empty() ? std::nullopt : AssetPath::parse(filter.asset, ignored);
    return path ? path->depth() : 0;
}

} // namespace varne::library
