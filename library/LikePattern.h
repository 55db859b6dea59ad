#pragma once

#include <QString>

namespace varne::library {

// Text for a LIKE pattern with ESCAPE '\': its backslashes, % and _ stand for themselves.
inline QString EscapeLike(const QString& text) {
    QString escaped;
    for (const QChar c : text) {
        if (c == '\\' || c == '%' || c == '_') {
            escaped += '\\';
        }
        escaped += c;
    }
    return escaped;
}

} // namespace varne::library
