#pragma once

#include "base/FileNameBytes.h"

#include <QString>
#include <QStringList>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <memory>
#include <windows.h>
// after windows.h, whose types it uses
#include <shellapi.h>
#endif

namespace varne {

// The arguments of a program's command line as text that keeps every byte of every name (see
// Utf16FromNameBytes): a name the user typed reaches the file system unchanged, UTF-8 or not.
// On Windows the names are UTF-16 already: the system's own command line is taken, whole, and
// argc and argv (in the local code page) are not used.
inline QStringList ArgumentsOfCommandLine(int argc, const char* const* argv) {
    QStringList arguments;
#ifdef _WIN32
    static_cast<void>(argc);
    static_cast<void>(argv);
    int count = 0;
    const std::unique_ptr<LPWSTR, decltype(&LocalFree)> wide(
        CommandLineToArgvW(GetCommandLineW(), &count), &LocalFree);
    for (int i = 0; wide && i < count; ++i) {
        arguments << QString::fromWCharArray(wide.get()[i]);
    }
    return arguments;
#endif
    arguments.reserve(argc);
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromStdU16String(Utf16FromNameBytes(argv[i]));
    }
    return arguments;
}

// The bytes of a name that came as text from ArgumentsOfCommandLine (UTF-8 on Windows).
inline std::string NameBytes(const QString& text) {
#ifdef _WIN32
    return text.toStdString();
#else
    return NameBytesFromUtf16(text.toStdU16String());
#endif
}

inline std::filesystem::path FileNameOf(const QString& argument) {
#ifdef _WIN32
    return std::filesystem::path(argument.toStdWString());
#else
    return std::filesystem::path(NameBytes(argument));
#endif
}

// A folder named in a desktop shortcut. On Windows a shortcut passes its arguments as they are,
// so the %VARIABLE% names Windows users write there (%USERPROFILE%\Documents) are expanded.
inline std::filesystem::path ShortcutFileNameOf(const QString& argument) {
#ifdef _WIN32
    const std::wstring text = argument.toStdWString();
    std::wstring expanded(32768, L'\0');
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), expanded.data(),
                                                   static_cast<DWORD>(expanded.size()));
    if (length > 0 && length <= expanded.size()) {
        expanded.resize(length - 1);
        return std::filesystem::path(expanded);
    }
#endif
    return FileNameOf(argument);
}

// An argument as a terminal can show it (see TerminalText).
inline std::string TerminalTextOf(const QString& argument) {
    return TerminalText(NameBytes(argument));
}

} // namespace varne
