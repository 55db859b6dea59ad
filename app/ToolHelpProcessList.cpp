/*
 * Lists the executable file name of each process in one Tool Help snapshot, each turned into UTF-8
 * text by Utf8OfWide.
 */
#include "app/ToolHelpProcessList.h"

#include "base/WideText.h"

#include <windows.h>
// after windows.h, whose types it uses
#include <tlhelp32.h>

namespace varne {

std::vector<std::string> ToolHelpProcessList::executableNames() {
    std::vector<std::string> names;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    // A snapshot that cannot be taken gives an empty list, not an error.
    if (snapshot == INVALID_HANDLE_VALUE) {
        return names;
    }
    PROCESSENTRY32W entry{};
    // Process32FirstW needs dwSize set to the structure's size before the first call.
    entry.dwSize = sizeof entry;
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry)) {
        names.push_back(Utf8OfWide(entry.szExeFile));
    }
    CloseHandle(snapshot);
    return names;
}

} // namespace varne
