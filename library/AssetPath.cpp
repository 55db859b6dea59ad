/*
 * Parses a typed asset path into trimmed levels and derives from them its shown text, its matching
 * key, its parent, longer paths and containment. parse runs its checks in a fixed order: the whole
 * text's bounds, blank input, control characters, the level count, each trimmed level's bounds,
 * and last the folded key's byte length. It reports the first problem through `error`. Keys fold
 * each level on its own with AssetLevelKey, so two paths match when their levels fold alike, while
 * text keeps the levels as written.
 */
#include "library/AssetPath.h"

#include "library/TextBounds.h"

#include <QString>
#include <QStringList>

namespace varne::library {

namespace {

// True as soon as any character is in the Other_Control category; tabs and line breaks count, so a
// path holding a tab is refused.
bool hasControlCharacter(const QString& text) {
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control) {
            return true;
        }
    }
    return false;
}

} // namespace

std::string AssetLevelKey(const std::string& level) {
    // Composed both before and after folding, so a letter written precomposed and the same letter
    // written as base plus combining mark give one key.
    return QString::fromStdString(level)
        .normalized(QString::NormalizationForm_C)
        .toCaseFolded()
        .normalized(QString::NormalizationForm_C)
        .toStdString();
}

std::optional<AssetPath> AssetPath::parse(const std::string& text, std::string& error) {
    // A path is a name people type: bytes that are no text, or a length one engine would not
    // keep, are refused rather than stored changed.
    const std::string shown = "the asset path '" + ShownText(text) + "'";
    if (std::string problem = TextProblem(shown, text, kLongestAssetPath); !problem.empty()) {
        error = std::move(problem);
        return std::nullopt;
    }
    const QString whole = QString::fromStdString(text);
    if (whole.trimmed().isEmpty()) {
        error = "an asset path is needed (levels separated by \"/\", such as "
                "\"North Substation/Bay 3/Feeder relay\")";
        return std::nullopt;
    }
    if (hasControlCharacter(whole)) {
        error = "the asset path '" + whole.toStdString() + "' holds a control character";
        return std::nullopt;
    }
    // Splitting keeps empty parts, so "A//B" or a trailing "/" gives an empty level that is
    // refused below. The count is taken before trimming: "a/b/c/d/e/f" has 6 parts and fails.
    const QStringList parts = whole.split(QLatin1Char('/'));
    if (static_cast<std::size_t>(parts.size()) > kMostLevels) {
        error = "the asset path '" + text + "' has " + std::to_string(parts.size()) +
                " levels; at most " + std::to_string(kMostLevels) + " are allowed";
        return std::nullopt;
    }
    std::vector<std::string> levels;
    for (const QString& part : parts) {
        const QString level = part.trimmed();
        if (level.isEmpty()) {
            error = "the asset path '" + text + "' has an empty level";
            return std::nullopt;
        }
        levels.push_back(level.toStdString());
        // The level's bound is checked on the trimmed text that is actually stored, not on the
        // part as typed.
        if (std::string problem =
                TextProblem("a level of " + shown, levels.back(), kLongestAssetLevel);
            !problem.empty()) {
            error = std::move(problem);
            return std::nullopt;
        }
    }
    AssetPath path(std::move(levels));
    // Folding can make text longer, so the key can exceed its byte bound even when every level
    // passed its own bound.
    if (const std::size_t bytes = path.key().size(); bytes > kLongestAssetKeyBytes) {
        error = shown + " is too long: folded for matching it takes " + std::to_string(bytes) +
                " bytes of UTF-8; at most " + std::to_string(kLongestAssetKeyBytes) + " are kept";
        return std::nullopt;
    }
    return path;
}

std::string AssetPath::text() const {
    std::string out;
    for (const std::string& level : levels_) {
        if (!out.empty()) {
            out += '/';
        }
        out += level;
    }
    return out;
}

std::string AssetPath::key() const {
    std::string out;
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        if (i > 0) {
            out += '/';
        }
        out += AssetLevelKey(levels_[i]);
    }
    return out;
}

std::optional<AssetPath> AssetPath::parent() const {
    // "A/B" gives "A"; a one-level path has no parent.
    if (levels_.size() < 2) {
        return std::nullopt;
    }
    return AssetPath(std::vector<std::string>(levels_.begin(), levels_.end() - 1));
}

std::optional<AssetPath> AssetPath::joined(const std::vector<std::string>& tail) const {
    // Only the depth is checked; the tail's levels are taken as given, with no trimming or checks.
    if (levels_.size() + tail.size() > kMostLevels) {
        return std::nullopt;
    }
    std::vector<std::string> levels = levels_;
    levels.insert(levels.end(), tail.begin(), tail.end());
    return AssetPath(std::move(levels));
}

bool AssetPath::contains(const AssetPath& other) const {
    // A path contains itself. The levels are compared by key, so "A/B" contains "a/b/C" but not
    // "A".
    if (other.levels_.size() < levels_.size()) {
        return false;
    }
    for (std::size_t i = 0; i < levels_.size(); ++i) {
        if (AssetLevelKey(levels_[i]) != AssetLevelKey(other.levels_[i])) {
            return false;
        }
    }
    return true;
}

} // namespace varne::library
