#include "support/ProcessRunner.h"

#include <QDir>
#include <QRegularExpression>
#include <QSet>
#include <gtest/gtest.h>

namespace varne::test {
namespace {

// Help texts and usage errors only: nothing is read or written where they run.
ProcessResult varne(const QStringList& arguments) {
    return runProgram(binaryPath("varne"), arguments, QDir::tempPath());
}

// The commands varne lists in its own help.
QStringList commands() {
    const ProcessResult help = varne({"--help"});
    QStringList names;
    static const QRegularExpression line(QStringLiteral("^  ([a-z]+) "));
    for (const QString& text : QString::fromUtf8(help.out).split('\n')) {
        if (const auto match = line.match(text); match.hasMatch()) {
            names << match.captured(1);
        }
    }
    return names;
}

// The long options of a help text's option list: lines that start with two blanks and a dash.
QSet<QString> helpOptions(const QString& help) {
    QSet<QString> options;
    static const QRegularExpression line(QStringLiteral("^  -(.*?)(  |$)"));
    static const QRegularExpression name(QStringLiteral("--([a-z][a-z0-9-]*)"));
    for (const QString& text : help.split('\n')) {
        if (const auto match = line.match(text); match.hasMatch()) {
            for (auto it = name.globalMatch(match.captured(0)); it.hasNext();) {
                options.insert(it.next().captured(1));
            }
        }
    }
    return options;
}

QSet<QString> namedOptions(const QString& usage) {
    QSet<QString> options;
    static const QRegularExpression name(QStringLiteral("--([a-z][a-z0-9-]*)"));
    for (auto it = name.globalMatch(usage); it.hasNext();) {
        options.insert(it.next().captured(1));
    }
    return options;
}

// Every command's usage line names every option its parser takes, and only those: the line is
// made from the parser's own table, in --help and in the message of a usage error alike.
TEST(UsageLinesTest, EveryCommandsUsageLineNamesEveryOptionItsParserTakes) {
    const QStringList names = commands();
    ASSERT_GE(names.size(), 15) << "varne --help lists the commands";
    const QSet<QString> notListed{"help", "help-all", "version"};
    for (const QString& command : names) {
        const ProcessResult help = varne({command, "--help"});
        ASSERT_EQ(help.exitCode, 0) << command.toStdString();
        const QString text = QString::fromUtf8(help.out);
        ASSERT_TRUE(text.startsWith("Usage: varne " + command)) << text.toStdString();
        const QString usage = text.section('\n', 0, 0);
        const QSet<QString> taken = helpOptions(text) - notListed;
        EXPECT_FALSE(taken.isEmpty()) << command.toStdString();
        const QSet<QString> named = namedOptions(usage);
        for (const QString& option : taken) {
            EXPECT_TRUE(named.contains(option))
                << "varne " << command.toStdString() << " takes --" << option.toStdString()
                << " but its usage line leaves it out: " << usage.toStdString();
        }
        for (const QString& option : named) {
            EXPECT_TRUE(taken.contains(option))
                << "the usage line of varne " << command.toStdString() << " names --"
                << option.toStdString() << ", which it does not take";
        }
        const ProcessResult wrong = varne({command, "--no-such-option-at-all"});
        EXPECT_EQ(wrong.exitCode, 1) << command.toStdString();
        EXPECT_TRUE(QString::fromUtf8(wrong.err).contains("\n" + usage + "\n"))
            << "the usage error gives the same line: " << wrong.err.constData();
    }
}

} // namespace
} // namespace varne::test
