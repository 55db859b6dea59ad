#pragma once

#include <stdexcept>
#include <string>

namespace varne::library {

// A change or a lookup that the library's contents refuse: an asset that is missing or already
// there, a test ID that names no test or several, an asset that still has tests. The message
// says why and what to do; nothing was changed.
class EditRefused : public std::runtime_error {
public:
    explicit EditRefused(const std::string& what) : std::runtime_error(what) {}
};

} // namespace varne::library
