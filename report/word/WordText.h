#pragma once

#include <string>
#include <string_view>

namespace varne {

// A label file entry (a bookmark name) as the document's text: a label that is valid UTF-8, as a
// label file written on Linux holds, stays as it is; any other is an 8-bit text, converted as a
// report text is.
std::string WordTextFromLabel(std::string_view label);

} // namespace varne
