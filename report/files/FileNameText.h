#pragma once

#include "base/FileNameBytes.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

namespace varne {

// The arguments of a program's command line as text that keeps every byte of every name (see
// Utf16FromNameBytes): a name the user typed reaches the file system unchanged, UTF-8 or not.
inline QStringList ArgumentsOfCommandLine(int argc, const char* const* argv) {
    QStringList arguments;
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromStdU16String(Utf16FromNameBytes(argv[i]));
    }
    return arguments;
}

// The bytes of a name that came as text from ArgumentsOfCommandLine.
inline std::string NameBytes(const QString& text) {
    return NameBytesFromUtf16(text.toStdU16String());
}

inline std::filesystem::path FileNameOf(const QString& argument) {
    return std::filesystem::path(NameBytes(argument));
}

// An argument as a terminal can show it (see TerminalText).
inline std::string TerminalTextOf(const QString& argument) {
    return TerminalText(NameBytes(argument));
}

} // namespace varne
