#pragma once

#include <QString>
#include <string>

namespace varne::records {

// What a download from the tester tells, in the records window's words. The download is the
// one the dialog and `varne get` run, and its messages are theirs (the dialog's message boxes,
// the command line's hints); the window words the ones it knows for itself ("No tester was
// found…", "File > Import adds it…") and passes any other through as it came.
QString DownloadMessageInWindowWords(const std::string& caption, const std::string& text);

// The state of the download as the dialog's button shows it ("Get Report(&G)", "Getting
// Report...", "Please connect to the tester!"), as the window's status bar says it ("ready",
// "downloading…", "not found").
QString TesterStateInWindowWords(const QString& buttonText);

// A refusal or failure of the library (a removal, an assignment, a library missing or of an
// earlier schema) as the window tells it: the command-line hint it carries ("varne unassign
// --asset moves them off it first") becomes the window's way.
QString LibraryRefusalInWindowWords(const QString& text);

// A failure to read the library, as the window's message line tells it: "The library cannot be
// read: " and the reason in the window's words.
QString ReadFailureInWindowWords(const QString& reason);

} // namespace varne::records
