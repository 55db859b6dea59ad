#pragma once

#include <QString>
#include <optional>

class QWidget;

namespace varne::records {

// Asks for the name the PDF reports sign with under "Tested by" (offering `current`, else the
// user's full name), and keeps it in the window's preferences. None when cancelled or when the
// name given is not one line of text (the user is told).
std::optional<QString> AskTestedBy(QWidget* parent);

// The name kept, asked for once when none is kept yet: before the window's first PDF report.
void EnsureTestedBy(QWidget* parent);

} // namespace varne::records
