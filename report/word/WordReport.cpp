/*
 * Builds a Word report from a .docx template in memory. OpenDocument loads the template,
 * converting an old .doc first, and parses its main part into an OpenDocumentState. FillLabel
 * rewrites bookmarked paragraphs in that parsed tree, and ShowDocument serializes the tree, puts
 * it back into a copy of the package, writes the file and hands it to the opener. The state exists
 * only between a successful OpenDocument and the next ShowDocument; without it, FillLabel and
 * ShowDocument give false.
 */
#include "report/word/WordReport.h"

#include "base/MessageSink.h"
#include "report/desktop/DocumentOpener.h"
#include "report/files/OutputFile.h"
#include "report/files/ReportFileName.h"
#include "report/image/ReportText.h"
#include "report/word/BookmarkParagraph.h"
#include "report/word/DocxPackage.h"
#include "report/word/LegacyTemplate.h"
#include "report/word/WordText.h"

#include <cctype>
#include <iostream>
#include <optional>
#include <pugixml.hpp>
#include <sstream>
#include <vector>

namespace varne {

namespace fs = std::filesystem;

namespace {

constexpr auto kTemplateFailed = "Please close the Varne_Report.doc";
constexpr auto kNoApplication = "Word can't be found!!!";
constexpr auto kOpenerFailed = "Word  server failed!!!";

// Parsed as Word wrote it and written back raw, so that no blank inside a text changes.
constexpr unsigned kParseOptions =
    pugi::parse_default | pugi::parse_ws_pcdata | pugi::parse_declaration;

// Compares case-insensitively, so Report.DOC matches ".doc"; `extension` must be given in lower
// case.
bool hasExtension(const fs::path& path, std::string_view extension) {
    std::string actual = path.extension().string();
    for (auto& c : actual) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return actual == extension;
}

} // namespace

// Keeps the package beside its parsed main part, so the save writes the filled XML back into the
// package it came from.
struct CWordReport::OpenDocumentState {
    DocxPackage package;
    pugi::xml_document mainPart;
};

CWordReport::CWordReport(MessageSink& messages, WordReportOptions options)
    : m_messages(messages), m_options(std::move(options)) {}

CWordReport::~CWordReport() = default;

void CWordReport::SetTemplatePath(const fs::path& path) {
    m_strTemplatePath = path;
}

int CWordReport::OpenDocument() {
    // Cleared first, so a failed open never leaves an earlier document to be filled or saved.
    m_document.reset();
    m_savedPath.clear();

    std::string error;
    fs::path templatePath = m_strTemplatePath;
    // An old binary template (named directly, or lying where the .docx is missing) is
    // converted by LibreOffice.
    fs::path legacyPath = hasExtension(templatePath, ".doc") ? templatePath : fs::path{};
    std::error_code fileError;
    // For example, a missing Varne_Report.docx with Varne_Report.doc beside it opens the converted
    // .doc instead.
    if (legacyPath.empty() && !fs::exists(templatePath, fileError)) {
        auto sibling = templatePath;
        sibling.replace_extension(".doc");
        if (fs::is_regular_file(sibling, fileError)) {
            legacyPath = sibling;
        }
    }
    if (!legacyPath.empty()) {
        const LegacyTemplate converter(m_options.legacyCacheDirectory.empty()
                                           ? LegacyTemplate::DefaultCacheDirectory()
                                           : m_options.legacyCacheDirectory);
        if (auto converted = converter.Convert(legacyPath, error)) {
            templatePath = *converted;
        } else {
            // An empty path skips loading; the conversion's reason is already in error.
            templatePath.clear();
        }
    }

    std::optional<DocxPackage> package;
    if (!templatePath.empty()) {
        package = DocxPackage::Load(templatePath, error);
    }
    std::string xml;
    if (package && package->ReadEntry(package->mainDocumentPart(), xml, error)) {
        auto state = std::make_unique<OpenDocumentState>(
            OpenDocumentState{std::move(*package), pugi::xml_document{}});
        const auto parsed = state->mainPart.load_buffer(xml.data(), xml.size(), kParseOptions);
        // A parse that yields no root element is refused as well.
        if (parsed && state->mainPart.document_element()) {
            m_document = std::move(state);
            return 1;
        }
        error = templatePath.string() + ": " + state->package.mainDocumentPart() +
                " is not well-formed XML (" + parsed.description() + ")";
    }
    std::cerr << "Word template: " << error << "\n";
    m_messages.error(kTemplateFailed);
    return 0;
}

bool CWordReport::FillLabel(const std::string& name, const std::string& text) {
    if (!m_document) {
        return false;
    }
    // False when no document is open or the bookmark is not found.
    return FillBookmarkParagraph(m_document->mainPart, WordTextFromLabel(name),
                                 Utf8FromReportText(text));
}

bool CWordReport::ShowDocument() {
    if (!m_document) {
        return false;
    }
    // Moved out before saving, so the document is closed whether or not the save succeeds.
    const auto document = std::move(m_document);
    if (!save(*document)) {
        return false;
    }
    // A report sent to standard output has no file to open.
    const auto outcome = m_options.opener && !IsStandardOutputName(m_savedPath)
                             ? m_options.opener->Open(m_savedPath)
                             : OpenOutcome::Opened;
    // Only these two outcomes raise an error; a skipped open counts as Opened.
    if (outcome == OpenOutcome::NoApplication) {
        m_messages.error(kNoApplication);
    } else if (outcome == OpenOutcome::Failed) {
        m_messages.error(kOpenerFailed);
    }
    // Whatever became of opening it, the user learns where the report lies.
    m_messages.information("Save Success!!!",
                           "Word report saved as " + OutputDisplayName(m_savedPath));
    return true;
}

bool CWordReport::save(OpenDocumentState& document) {
    std::ostringstream xml;
    // No indentation is added, which would change the whitespace kept by kParseOptions.
    document.mainPart.save(xml, "", pugi::format_raw, pugi::encoding_utf8);
    const std::string mainPart = xml.str();

    std::string error;
    std::vector<char> bytes;
    const fs::path& named = m_options.outputFile;
    std::error_code ignored;
    // When current_path fails it gives an empty path, and the directory becomes a relative
    // Varne_Report.
    const fs::path directory = m_options.outputDirectory.empty()
                                   ? fs::current_path(ignored) / "Varne_Report"
                                   : m_options.outputDirectory;
    // An empty clock function falls back to the system clock.
    const auto now = m_options.clock ? m_options.clock() : std::chrono::system_clock::now();
    const fs::path absolute = fs::absolute(directory, ignored);
    const fs::path reportDirectory = absolute.empty() ? directory : absolute;
    // On failure nothing is written; the message names the file that would have been made.
    if (!document.package.WithEntryReplaced(document.package.mainDocumentPart(), mainPart, bytes,
                                            error)) {
        const fs::path target =
            named.empty() ? ReportFileName(reportDirectory, now, ".docx") : named;
        error = target.string() + ": " + error;
    } else if (!named.empty()) {
        // m_savedPath is set only when a file was written, so it stays empty after any failure.
        if (writeOutputFile(named, bytes, error)) {
            m_savedPath = named;
            return true;
        }
    } else if (auto saved = writeNewReportFile(reportDirectory, now, ".docx", bytes, error)) {
        m_savedPath = std::move(*saved);
        return true;
    }
    m_messages.error("The Word report could not be saved: " + error);
    return false;
}

} // namespace varne
