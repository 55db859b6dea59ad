/*
 * Builds a command's usage line from the options it registers, and runs the parse step that every
 * command shares. addOption feeds both the parser and options_, so line() and the parser's help
 * cannot disagree. error, help and parse all print that line, and parse returns a status only when
 * the command should stop.
 */
#include "cli/CommandUsage.h"

#include "base/ProgramVersion.h"
#include "cli/ExitCode.h"
#include "report/files/FileNameText.h"

#include <QCommandLineParser>
#include <QList>
#include <cstdio>

namespace varne::cli {

namespace {

// Whether `text` names the option `--name` (not merely a longer name that begins with it).
bool names(const QString& text, const QString& name) {
    const QString written = QStringLiteral("--") + name;
    // Each hit is tried in turn: with name "form" in "--format", the hit ends on 'a', a letter, so
    // it is skipped; "format" ends at a space or at the text's end, so it counts.
    for (qsizetype at = text.indexOf(written); at >= 0; at = text.indexOf(written, at + 1)) {
        const qsizetype end = at + written.size();
        if (end == text.size() ||
            !(text[end].isLetterOrNumber() || text[end] == QLatin1Char('-'))) {
            return true;
        }
    }
    return false;
}

} // namespace

void CommandUsage::addOption(QCommandLineParser& parser, const QCommandLineOption& option,
                             Occurs occurs) {
    parser.addOption(option);
    QString name;
    // The first name longer than one letter is taken as the long name; an option with only
    // one-letter names reaches the parser but not the usage line.
    for (const QString& n : option.names()) {
        if (n.size() > 1) {
            name = n;
            break;
        }
    }
    // An option that the synopsis spells out, as --format in "--format csv|json|pdf", is not
    // listed twice.
    if (name.isEmpty() || names(synopsis_, name)) {
        return;
    }
    QString entry = QStringLiteral("[--") + name;
    if (!option.valueName().isEmpty()) {
        entry += QLatin1Char(' ') + option.valueName();
    }
    entry += QLatin1Char(']');
    if (occurs == Occurs::Repeatable) {
        entry += QStringLiteral("...");
    }
    options_ << entry;
}

void CommandUsage::addOptions(QCommandLineParser& parser,
                              const QList<QCommandLineOption>& options) {
    for (const QCommandLineOption& option : options) {
        addOption(parser, option);
    }
}

QString CommandUsage::line() const {
    QStringList parts{QString::fromUtf8(command_)};
    if (!synopsis_.isEmpty()) {
        parts << synopsis_;
    }
    parts << options_;
    return parts.join(QLatin1Char(' '));
}

int CommandUsage::error(const QString& problem) const {
    std::fprintf(stderr, "%s: %s\nUsage: %s\nRun '%s --help' for details.\n", command_,
                 TerminalTextOf(problem).c_str(), qPrintable(line()), command_);
    return ExitUsage;
}

QString CommandUsage::help(const QCommandLineParser& parser) const {
    QString text = parser.helpText();
    const qsizetype lineEnd = text.indexOf('\n');
    // The parser's first line names the executable; only that line is replaced.
    text.replace(0, lineEnd, QStringLiteral("Usage: ") + line());
    return text;
}

int CommandUsage::version() const {
    std::printf("varne %s\n", kProgramVersion);
    return ExitOk;
}

QCommandLineOption CommandUsage::versionOption() {
    return QCommandLineOption(QStringLiteral("version"), QStringLiteral("Show the version."));
}

std::optional<int> CommandUsage::parse(QCommandLineParser& parser, const QStringList& arguments,
                                       Positional positional) const {
    // A parse error wins over --help, and --help wins over --version, so "--bogus --help" gives
    // ExitUsage.
    if (!parser.parse(arguments)) {
        return error(parser.errorText());
    }
    if (parser.isSet("help")) {
        std::fputs(qPrintable(help(parser)), stdout);
        return ExitOk;
    }
    if (parser.isSet("version")) {
        return version();
    }
    if (positional == Positional::Refused && !parser.positionalArguments().isEmpty()) {
        return error("unexpected argument '" + parser.positionalArguments().front() + "'");
    }
    return std::nullopt;
}

} // namespace varne::cli
