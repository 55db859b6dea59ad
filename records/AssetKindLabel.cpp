/*
 * Maps a library asset kind to its window label through a fixed table. QT_TRANSLATE_NOOP only
 * marks the texts for extraction; each label is translated in the "AssetKind" context when it is
 * looked up.
 */
#include "records/AssetKindLabel.h"

#include <QCoreApplication>

namespace varne::records {

QString AssetKindLabel(const std::string& kind) {
    struct Label {
        const char* kind;
        const char* label;
    };
    static constexpr Label kLabels[] = {
        {"relay", QT_TRANSLATE_NOOP("AssetKind", "Relay")},
        {"ct", QT_TRANSLATE_NOOP("AssetKind", "CT")},
        {"breaker", QT_TRANSLATE_NOOP("AssetKind", "Breaker")},
        {"meter", QT_TRANSLATE_NOOP("AssetKind", "Meter")},
        {"other", QT_TRANSLATE_NOOP("AssetKind", "Other")},
        {"function", QT_TRANSLATE_NOOP("AssetKind", "Function")},
    };
    for (const Label& l : kLabels) {
        if (kind == l.kind) {
            return QCoreApplication::translate("AssetKind", l.label);
        }
    }
    // A kind missing from the table comes back unchanged, for example "fuse" shows as "fuse", and
    // an empty kind gives an empty text.
    return QString::fromStdString(kind);
}

} // namespace varne::records
