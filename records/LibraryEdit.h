#pragma once

#include "library/LibraryLocation.h"

#include <QString>
#include <functional>
#include <string>

namespace varne::library {
class RecordLibrary;
}

namespace varne::records {

// What a change of the library told: its own text when it was made, else why not.
struct EditOutcome {
    bool made = false;
    QString text;
};

// Makes a change (assets, assignment, notes) on a connection of its own, opened for it and
// closed after it, while the window keeps reading on its own. `change` gives what to tell.
// What the library refuses (a missing asset, an asset that still has tests) and what fails
// (a library that cannot be opened or written) is caught and told; the library is left as it
// was.
EditOutcome EditLibrary(const library::LibraryLocation& location,
                        const std::function<std::string(library::RecordLibrary&)>& change);

} // namespace varne::records
