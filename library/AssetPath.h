#pragma once

#include <optional>
#include <string>
#include <vector>

namespace varne::library {

// The name of an asset: 1 to 5 levels separated by "/" ("North Substation/Bay 3/Feeder
// relay"), each trimmed, non-empty and free of control characters. Every level is an asset of
// its own. Paths are the same path when their keys are equal: the levels case-folded (Unicode,
// in the program, the same for every engine) and in composed form.
class AssetPath {
public:
    static constexpr std::size_t kMostLevels = 5;

    // The path as the user writes it; nothing with `error` set when it is malformed.
    static std::optional<AssetPath> parse(const std::string& text, std::string& error);

    const std::vector<std::string>& levels() const { return levels_; }
    std::size_t depth() const { return levels_.size(); }
    // The levels joined by "/", as written (trimmed).
    std::string text() const;
    // What identifies the path: the levels folded, joined by "/".
    std::string key() const;
    // The path of the level above; nothing for a top level.
    std::optional<AssetPath> parent() const;
    // This path with `tail` (levels below this path) appended. Nothing when too deep.
    std::optional<AssetPath> joined(const std::vector<std::string>& tail) const;
    // Whether `other` is this path or lies below it.
    bool contains(const AssetPath& other) const;

private:
    explicit AssetPath(std::vector<std::string> levels) : levels_(std::move(levels)) {}
    std::vector<std::string> levels_;
};

// The key of one path level: case-folded and composed.
std::string AssetLevelKey(const std::string& level);

} // namespace varne::library
