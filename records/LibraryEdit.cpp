#include "records/LibraryEdit.h"

#include "library/EditRefused.h"
#include "library/LibraryError.h"
#include "library/RecordLibrary.h"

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
    }
}

} // namespace varne::records
