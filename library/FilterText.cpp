#include "library/FilterText.h"

namespace varne::library {

std::string FilterText(const RecordFilter& filter) {
    std::string text;
    const auto add = [&text](const std::string& part) { text += text.empty() ? part : " " + part; };
    if (filter.since) {
        add("--since " + filter.since->toString(Qt::ISODate).toStdString());
    }
    if (filter.until) {
        add("--until " + filter.until->toString(Qt::ISODate).toStdString());
    }
    if (!filter.kind.empty()) {
        add("--kind " + filter.kind);
    }
    if (!filter.search.empty()) {
        add("--search " + filter.search);
    }
    for (const assessment::ValueRange& range : filter.values) {
        add("--value \"" + range.text + "\"");
    }
    if (filter.limit) {
        add("--limit " + std::to_string(*filter.limit));
    }
    if (!filter.asset.empty()) {
        add("--asset " + filter.asset);
    }
    if (filter.onlyNew) {
        add("--new");
    }
    if (filter.unassigned) {
        add("--unassigned");
    }
    if (filter.verdict) {
        add("--verdict " + std::string(assessment::VerdictOptionText(*filter.verdict)));
    }
    return text;
}

} // namespace varne::library
