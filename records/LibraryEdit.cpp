#include "records/LibraryEdit.h"

#include "library/EditRefused.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"

#include <exception>

namespace varne::records {

EditOutcome EditLibrary(const library::LibraryLocation& location,
                        const std::function<std::string(library::RecordLibrary&)>& change) {
    try {
        library::RecordLibrary writer(location, library::RecordLibrary::Access::Edit);
        return {true, QString::fromStdString(change(writer))};
    } catch (const library::EditRefused& e) {
        return {false, QString::fromStdString(e.what())};
    } catch (const library::LibraryError& e) {
        return {false, QString::fromStdString(e.what())};
    } catch (const std::exception& e) {
        // Anything else the driver or the system throws is told as well: a change the window
        // asked for never ends the program, and the library's transaction was rolled back.
        return {false, QString::fromStdString(e.what())};
    }
}

} // namespace varne::records
