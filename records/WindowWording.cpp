/*
 * Rewords the English messages of a tester download and of the record library into the records
 * window's terms. Known download messages are recognised by how they start, and command-line hints
 * by exact substrings. The result is translated window wording, while anything unrecognised comes
 * back much as it was. The search texts stay untranslated because they must match what the
 * download and the library emit; every replacement goes through translation.
 */
#include "records/WindowWording.h"

#include "link/UiStepController.h"

#include <QCoreApplication>
#include <QRegularExpression>

namespace varne::records {

namespace {

// Free functions have no tr of their own, so this files their strings under the WindowWording
// context, where translators see them together.
QString tr(const char* text) {
    return QCoreApplication::translate("varne::records::WindowWording", text);
}

// The text after the first line: the detail (a reason the system gave) of a message.
QString detailOf(const QString& text, const QString& message) {
    // Takes what follows the known message and trims it: for the text "A!!! port busy" and the
    // message "A!!!" the detail is "port busy". A text no longer than the message gives an empty
    // detail.
    return text.size() > message.size() ? text.mid(message.size()).trimmed() : QString();
}

QString withDetail(const QString& words, const QString& detail) {
    // With no detail the sentence stands alone; otherwise the detail goes on a second line.
    return detail.isEmpty() ? words : words + QLatin1Char('\n') + detail;
}

} // namespace

QString DownloadMessageInWindowWords(const std::string& caption, const std::string& text) {
    const QString message = QString::fromStdString(text);
    // Matching only the start means text the system appends after a known message does not stop
    // the match.
    const auto startsWith = [&](const char* legacy) {
        return message.startsWith(QString::fromLatin1(legacy));
    };
    if (startsWith(kTesterNotFoundText)) {
        return withDetail(tr("No tester was found. Check that the tester is switched on and in its "
                             "computer link menu, that its cable is plugged in, and that the USB "
                             "serial driver is installed."),
                          detailOf(message, QString::fromLatin1(kTesterNotFoundText)));
    }
    // Any detail after this message is dropped; the sentence replaces it whole.
    if (startsWith(kCommunicationFailedText)) {
        return tr("The tester stopped answering and the download failed; nothing was written. "
                  "Download again once the tester shows its computer link menu.");
    }
    if (startsWith("Report is not found in the tester!!!")) {
        return tr("The tester holds no tests: no report was written.");
    }
    if (startsWith("Can not find Varne_wordlabel.abl!!!")) {
        return withDetail(tr("The label file Configure/Varne_wordlabel.abl is missing: a Word "
                             "report cannot be filled in."),
                          detailOf(message, QStringLiteral("Can not find Varne_wordlabel.abl!!!")));
    }
    if (startsWith("Please close the Varne_Report.doc")) {
        return tr("The Word report could not be written: close Varne_Report.docx in the "
                  "application that has it open, then download again.");
    }
    if (startsWith("Word can't be found!!!")) {
        return tr("The Word report was saved, but no application was found to open it.");
    }
    if (startsWith("Word  server failed!!!")) {
        return tr("The Word report was saved, but the application for it could not open it.");
    }
    // Only save reports are reworded here: "Word report saved as /r/x.docx" gives kind Word and
    // file /r/x.docx. The pattern accepts both "save" and "saved", and the file may span line
    // breaks. An unmatched text falls through to the pass-through below.
    if (caption == "Save Success!!!") {
        static const QRegularExpression saved(
            QStringLiteral("^(Txt|Word|PDF) report save[d]? as (.*)$"),
            QRegularExpression::DotMatchesEverythingOption);
        if (const auto match = saved.match(message); match.hasMatch()) {
            const QString kind = match.captured(1);
            const QString file = match.captured(2);
            return kind == QLatin1String("Txt")    ? tr("Text report saved as %1.").arg(file)
                   : kind == QLatin1String("Word") ? tr("Word report saved as %1.").arg(file)
                                                   : tr("PDF report saved as %1.").arg(file);
        }
    }
    QString line = message;
    line.replace(QStringLiteral("; varne import adds it to the library later."),
                 QStringLiteral("; File > Import adds it to the library later."));
    // Any other caption goes in front of the text, joined by a space; the save caption is left
    // off, so an unmatched save message reads alone.
    if (!caption.empty() && caption != "Save Success!!!") {
        line = QString::fromStdString(caption) + QLatin1Char(' ') + line;
    }
    return line;
}

QString TesterStateInWindowWords(const QString& buttonText) {
    if (buttonText == QLatin1String(kGetReportText)) {
        return tr("ready");
    }
    if (buttonText == QLatin1String(kGettingReportText)) {
        return tr("downloading…");
    }
    if (buttonText == QLatin1String(kConnectTesterText)) {
        return tr("not found");
    }
    // Any other state keeps its text and loses only the "(&G)" accelerator marker, so "Retry(&G)"
    // becomes "Retry".
    QString text = buttonText;
    return text.remove(QStringLiteral("(&G)"));
}

QString LibraryRefusalInWindowWords(const QString& text) {
    // Each replacement does nothing when its hint is absent, so one pass handles every kind of
    // refusal.
    QString line = text;
    line.replace(QStringLiteral("; varne unassign --asset moves them off it first"),
                 tr(": choose it in the tree, select its tests (Ctrl+A) and take them off with "
                    "Assets > Unassign (Ctrl+Shift+T) first"));
    line.replace(QStringLiteral(": varne get, varne import and varne asset add make it"),
                 tr(": a download from the tester, File > Import or Assets > New Asset makes it"));
    // Inverted greediness makes ".*" as short as possible, so two such hints on one line are
    // replaced one by one instead of as a single span from the first to the last.
    static const QRegularExpression expectList(
        QStringLiteral(" \\(varne expect .* --list shows them\\)"),
        QRegularExpression::InvertedGreedinessOption);
    line.replace(expectList, tr(" (Edit Asset lists them)"));
    line.replace(QStringLiteral("varne library upgrade does it (as does any command that writes to "
                                "the library)"),
                 tr("File > Import or a download from the tester upgrades it (as does varne "
                    "library upgrade)"));
    line.replace(QStringLiteral(" (varne asset add adds it)"), tr(" (Assets > New Asset adds it)"));
    line.replace(QStringLiteral(" (varne asset edit changes it)"),
                 tr(" (Assets > Edit Asset changes it)"));
    return line;
}

QString ReadFailureInWindowWords(const QString& reason) {
    // Filed under the window's context, so it is translated with the window's own messages; the
    // reason first gets the window's wording for any hint it carries.
    return QCoreApplication::translate("varne::records::RecordsWindow",
                                       "The library cannot be read: %1")
        .arg(LibraryRefusalInWindowWords(reason));
}

} // namespace varne::records
