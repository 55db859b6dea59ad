#pragma once

#include "report/desktop/DocumentOpener.h"

#include <string>

namespace varne {

// Opens documents with the application Windows associates with their type (the shell's "open"
// verb), as a double click in Explorer does.
class ShellDocumentOpener : public DocumentOpener {
public:
    ShellDocumentOpener() = default;
    // The type is the file's own extension on Windows; the argument keeps the Linux form.
    explicit ShellDocumentOpener(std::string /*mimeType*/) {}

    OpenOutcome Open(const std::filesystem::path& document) override;
};

} // namespace varne
