#pragma once

#include <optional>
#include <string>
#include <utility>

namespace varne::assessment {

// A parsed value, or the reason the text was refused: a phrase fit for a usage message.
// Shaped like std::expected so that callers read it the same way.
template <typename T> class ParseResult {
public:
    ParseResult(T value) : value_(std::move(value)) {} // NOLINT: implicit, as std::expected

    static ParseResult refused(std::string reason) { return ParseResult(std::move(reason), 0); }

    bool has_value() const { return value_.has_value(); }
    explicit operator bool() const { return has_value(); }
    const T& value() const { return *value_; }
    const T& operator*() const { return *value_; }
    const T* operator->() const { return &*value_; }
    // Empty when there is a value.
    const std::string& error() const { return reason_; }

private:
    ParseResult(std::string reason, int) : reason_(std::move(reason)) {}

    std::optional<T> value_;
    std::string reason_;
};

} // namespace varne::assessment
