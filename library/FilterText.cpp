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

std::string FilterWords(const RecordFilter& filter) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += text.empty() ? part : "; " + part;
    };
    const auto day = [](const QDate& date) { return date.toString(Qt::ISODate).toStdString(); };
    if (filter.since && filter.until) {
        add(*filter.since == *filter.until
                ? "tested on " + day(*filter.since)
                : "tested " + day(*filter.since) + " to " + day(*filter.until));
    } else if (filter.since) {
        add("tested on or after " + day(*filter.since));
    } else if (filter.until) {
        add("tested on or before " + day(*filter.until));
    }
    if (!filter.kind.empty()) {
        add("kind \"" + filter.kind + "\"");
    }
    if (!filter.search.empty()) {
        add("with the words \"" + filter.search + "\"");
    }
    if (!filter.asset.empty()) {
        add("asset " + filter.asset + " and the assets below it");
    }
    if (filter.unassigned) {
        add("of no asset");
    }
    if (filter.verdict) {
        add("verdict " + std::string(assessment::VerdictText(*filter.verdict)));
    }
    if (filter.onlyNew) {
        add("new in the latest download");
    }
    if (filter.fingerprints) {
        const std::size_t count = filter.fingerprints->size();
        add(count == 1 ? std::string("1 selected test")
                       : std::to_string(count) + " selected tests");
    }
    if (filter.limit) {
        add("the newest " + std::to_string(*filter.limit));
    }
    return text;
}

} // namespace varne::library
