#pragma once

#include <QString>
#include <string>

namespace varne::records {

// How the window names an asset kind of the library ("relay", "ct" ...): "Relay", "CT" ...;
// a kind it does not know as it is, none as an empty text.
QString AssetKindLabel(const std::string& kind);

} // namespace varne::records
