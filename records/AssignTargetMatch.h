#pragma once

#include <QString>
#include <QStringList>
#include <optional>

namespace varne::records {

// The asset that "Assign to..." makes current for the text typed in its filter, among the paths
// the filter shows (each asset whose path holds the text, and the assets above them), given in
// the tree's order: an asset whose own level holds the text (or where the text, spanning levels,
// ends in its own level) before one that is shown only for what lies above or below it; of
// those, the deepest; of equally deep ones, the first in the tree. Case is ignored, as the
// filter ignores it. Nothing when no path holds the text.
std::optional<qsizetype> BestAssignTarget(const QStringList& pathsInTreeOrder,
                                          const QString& typed);

} // namespace varne::records
