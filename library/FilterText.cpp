/*
 * Renders a RecordFilter two ways. FilterText writes command-line options joined by spaces, and
 * FilterWords writes phrases joined by "; ". Each one appends only the parts the filter sets,
 * through a local add lambda. That lambda puts a separator only between parts, so a filter with
 * nothing set gives an empty string. The two functions order their parts differently, and only
 * FilterWords names the selected fingerprints.
 */
#include "library/FilterText.h"

namespace varne::library {

std::string FilterText(const RecordFilter& filter) {
    std::string text;
    // The first part goes in bare, and each later part gets a leading space, so the text never
    // starts or ends with a separator.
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
        // The range's text is quoted whole because it may hold spaces, as "Pick up=4A..6A" does:
        // it becomes --value "Pick up=4A..6A".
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

std::string FilterWords(const RecordFilter& filter) {
    std::string text;
    const auto add = [&text](const std::string& part) {
        text += text.empty() ? part : "; " + part;
    };
    const auto day = [](const QDate& date) { return date.toString(Qt::ISODate).toStdString(); };
    // A closed range of one day reads "tested on 2026-11-01"; a closed range of two different days
    // reads "tested 2026-11-01 to 2026-11-30".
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
    for (const assessment::ValueRange& range : filter.values) {
        // The ends as given: "Pick up=4A..6A" reads "Pick up from 4A to 6A".
        const auto equals = range.text.find('=');
        // Everything after the first '=' is the ends. For "Pick up=4A.." the ends are "4A..", so
        // dots is 2, low is "4A" and high is empty, which reads "Pick up at least 4A".
        const std::string ends = equals == std::string::npos ? "" : range.text.substr(equals + 1);
        const auto dots = ends.find("..");
        const std::string low = dots == std::string::npos ? "" : ends.substr(0, dots);
        const std::string high = dots == std::string::npos ? "" : ends.substr(dots + 2);
        // The name comes from range.quantity, not from the text before '='. An empty low picks "at
        // most", and failing that an empty high picks "at least".
        add(range.quantity + (low.empty()    ? " at most " + high
                              : high.empty() ? " at least " + low
                                             : " from " + low + " to " + high));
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
    // The count picks singular or plural: one fingerprint reads "1 selected test", and four read
    // "4 selected tests".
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
