/*
 * Picks the position of the path to make current for the typed text. Only paths where the text
 * reaches into the last level count. Among those, the one with the most slashes wins, and a tie
 * keeps the earlier path because only a strictly deeper one replaces it.
 */
#include "records/AssignTargetMatch.h"

namespace varne::records {

namespace {

// Whether an occurrence of `text` in `path` reaches into its last level.
bool matchesOwnLevel(const QString& path, const QString& text) {
    const qsizetype ownLevel = path.lastIndexOf(QLatin1Char('/')) + 1;
    // Every occurrence is tried, since an early one may end above the last level while a later one
    // reaches into it.
    for (qsizetype at = path.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
         at = path.indexOf(text, at + 1, Qt::CaseInsensitive)) {
        // For example, path "plant/pump" and text "nt/p": ownLevel is 6, the match at 3 ends at 7,
        // and 7 > 6, so it counts.
        if (at + text.size() > ownLevel) {
            return true;
        }
    }
    return false;
}

} // namespace

std::optional<qsizetype> BestAssignTarget(const QStringList& pathsInTreeOrder,
                                          const QString& typed) {
    const QString text = typed.trimmed();
    if (text.isEmpty()) {
        return std::nullopt;
    }
    std::optional<qsizetype> best;
    qsizetype bestDepth = -1;
    for (qsizetype i = 0; i < pathsInTreeOrder.size(); ++i) {
        const QString& path = pathsInTreeOrder[i];
        if (!matchesOwnLevel(path, text)) {
            continue;
        }
        const qsizetype depth = path.count(QLatin1Char('/'));
        if (depth > bestDepth) {
            best = i;
            bestDepth = depth;
        }
    }
    return best;
}

} // namespace varne::records
