#pragma once

#include <QCommandLineOption>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class QCommandLineParser;

namespace varne::cli {

// The usage line of one varne command, for its --help text and its usage errors, made from the
// same table of options as its parser: every option goes to the parser through addOption, and
// the usage line lists it, so that the two cannot tell different stories. The parser names the
// running executable in its own usage line; the user typed "varne COMMAND".
class CommandUsage {
public:
    // `synopsis` is what the command takes after "varne COMMAND" besides its plain options: its
    // arguments ("ID TEXT..."), forms of its own ("add PATH ... | varne asset list [PATH]") and
    // the options it places there ("--format csv|json|pdf"). Every option added that the
    // synopsis does not name follows it as "[--name VALUE]".
    explicit CommandUsage(const char* command, const char* synopsis = "")
        : command_(command), synopsis_(QString::fromUtf8(synopsis)) {}

    // The command as typed: "varne history".
    const char* command() const { return command_; }

    enum class Occurs { Once, Repeatable };
    // Adds the option to the parser and to the usage line ("[--test ID]..." when repeatable).
    void addOption(QCommandLineParser& parser, const QCommandLineOption& option,
                   Occurs occurs = Occurs::Once);
    void addOptions(QCommandLineParser& parser, const QList<QCommandLineOption>& options);

    // "varne history [--since DATE] ... [--library LOCATION]".
    QString line() const;

    // Says what is wrong and how the command is used, on standard error; gives ExitUsage.
    int error(const QString& problem) const;
    // The parser's help text under this command's usage line.
    QString help(const QCommandLineParser& parser) const;
    // Prints the program's version ("varne 3.12") on standard output; gives ExitOk.
    int version() const;
    // The --version option every command takes (not listed in the usage line, as --help).
    static QCommandLineOption versionOption();

    // Parses a command's arguments and answers --help and --version. Gives the exit status when
    // the command is done (help, version, bad usage), nothing when it goes on. Arguments other
    // than options are refused unless the command takes them.
    enum class Positional { Refused, Taken };
    std::optional<int> parse(QCommandLineParser& parser, const QStringList& arguments,
                             Positional positional) const;

private:
    const char* command_;
    QString synopsis_;
    QStringList options_; // "[--since DATE]", in the order added
};

} // namespace varne::cli
