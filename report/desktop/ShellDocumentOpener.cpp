/*
 * Opens a saved document through the Windows shell's "open" verb and maps the shell's result onto
 * OpenOutcome.
 */
#include "report/desktop/ShellDocumentOpener.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>

namespace varne {

OpenOutcome ShellDocumentOpener::Open(const std::filesystem::path& document) {
    const auto result = reinterpret_cast<INT_PTR>(
        ShellExecuteW(nullptr, L"open", document.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
    // ShellExecuteW reports success with a value above 32; a missing or incomplete association
    // means NoApplication, and any other error means Failed.
    if (result > 32) {
        return OpenOutcome::Opened;
    }
    return result == SE_ERR_NOASSOC || result == SE_ERR_ASSOCINCOMPLETE ? OpenOutcome::NoApplication
                                                                        : OpenOutcome::Failed;
}

} // namespace varne
