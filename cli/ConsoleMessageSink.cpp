/*
 * Prints each message on one line, as "caption: text" or as the text alone when the caption is
 * empty, both passed through TerminalText. Only information set to go to standard output goes
 * there; everything else goes to standard error. Each message is flushed at once, so it keeps its
 * place among the other output.
 */
#include "cli/ConsoleMessageSink.h"

#include "base/FileNameBytes.h"
#include "cli/StandardOutput.h"

#include <cstdio>

namespace varne::cli {

void ConsoleMessageSink::show(const std::string& caption, const std::string& text,
                              MessageKind kind) {
    std::FILE* out =
        kind == MessageKind::Information && information_ == Information::ToStandardOutput ? stdout
                                                                                          : stderr;
    if (caption.empty()) {
        std::fprintf(out, "%s\n", TerminalText(text).c_str());
    } else {
        std::fprintf(out, "%s: %s\n", TerminalText(caption).c_str(), TerminalText(text).c_str());
    }
    if (out == stdout) {
        flushStandardOutput();
    } else {
        std::fflush(out);
    }
}

} // namespace varne::cli
