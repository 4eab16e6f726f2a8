// SPDX-License-Identifier: MIT
#include "desktop/command_line.h"

#include "desktop/about.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <cstdio>
#include <vector>

namespace command_line {

namespace {

    // Keeps the program's help as tables of terms and texts, which HelpText() lays out in columns
    // and ManPage() as troff, so both print the same words. Handle() checks the arguments against
    // the program's two options and Qt's own, then prints a text and returns an exit status, or
    // returns nothing so that start-up goes on. The tables are filled during static
    // initialisation, so these functions must not be called from another file's static
    // initialisers.
    struct Entry {
        char const* term;
        char const* text;
    };

    std::vector<Entry> const controls {
        { "+ or ,", "Run forwards; the first press moves two frames at once." },
        { "-", "Run backwards; likewise two frames back at once." },
        { "*, space or .", "Stop where it is; when stopped, step one frame forwards." },
        { "/", "Stop where it is; when stopped, step one frame backwards." },
        { "pointer",
            "Moving over the picture sets the speed: fastest at its top and left edges, "
            "slowest at the bottom right." },
        { "click",
            "Mouse-stepping on or off: while on, each move of the pointer down steps one "
            "frame forwards, each move up one frame back." },
        { "double-click or Esc", "Quit." },
    };

    // Handle() takes the texts by position, help at 0 and version at 1, so the order here must
    // stay; an option added here must also be added to its parser.
    std::vector<Entry> const options {
        { "-h, --help", "Show this help and exit." },
        { "-v, --version", "Show the version and exit." },
    };

    // Both options named here must stay in `qt_own`, or Handle() would refuse them.
    char const* const qt_options
        = "Qt's own options, such as -platform and -display, are accepted as well.";

    // The 2 is `exit_usage` written out by hand; the two must change together.
    std::vector<Entry> const exit_statuses {
        { "0",
            "Quit with Esc, a double-click or the window system's close request; or after the "
            "help or the version." },
        { "1",
            "No display to open the window on, a screen of fewer than 16 bits a pixel, or a "
            "frame that could not be shown." },
        { "2", "An unknown option or an argument on the command line." },
    };

    // Printed in the manual only; HelpText() leaves it out.
    std::vector<Entry> const environment {
        { "DISPLAY", "The X11 display to open the window on." },
        { "WAYLAND_DISPLAY", "The Wayland display to open the window on." },
    };

    // Qt's own options, which QApplication takes out of the arguments itself: the value each
    // takes, or none.
    std::vector<std::pair<char const*, bool>> const qt_own {
        { "platform", true },
        { "platformpluginpath", true },
        { "platformtheme", true },
        { "plugin", true },
        { "qmljsdebugger", true },
        { "qwindowgeometry", true },
        { "qwindowicon", true },
        { "qwindowtitle", true },
        { "session", true },
        { "display", true },
        { "name", true },
        { "title", true },
        { "geometry", true },
        { "style", true },
        { "stylesheet", true },
        { "reverse", false },
        { "widgetcount", false },
        { "nograb", false },
        { "dograb", false },
        { "sync", false },
    };

    // Each line of the description is one paragraph, so a line break inside a paragraph would
    // split it in two.
    QStringList Paragraphs()
    {
        return QString::fromUtf8(about::description).split(u'\n');
    }

    QString Usage()
    {
        return QStringLiteral("Usage: %1 [options]").arg(QString::fromLatin1(program));
    }

    // Wraps `text` at 79 columns. The first line starts at `column`, where the caller has put
    // the cursor; the others are indented by `indent` spaces.
    QString Wrapped(QString const& text, int column, int indent)
    {
        QString out;
        bool start = true;
        for (QString const& word : text.split(u' ', Qt::SkipEmptyParts)) {
            // The 1 is the space before the word. At column 70 a word of 8 letters ends at 79 and
            // stays; one of 9 goes to the next line. Words are never split, so one too long for a
            // line runs past the edge.
            if (!start && column + 1 + word.size() > 79) {
                out += u'\n' + QString(indent, u' ');
                column = indent;
            } else if (!start) {
                out += u' ';
                ++column;
            }
            out += word;
            column += static_cast<int>(word.size());
            start = false;
        }
        // The closing line break comes even after an empty text, so callers add only the blank
        // lines they want.
        return out + u'\n';
    }

    QString Table(std::vector<Entry> const& entries)
    {
        constexpr int text_column = 24;
        QString out;
        for (auto const& [term, text] : entries) {
            QString const head = QStringLiteral("  ") + QString::fromUtf8(term);
            // Keeps at least two spaces between term and text: a head of 22 characters still fits
            // before column 24, while one of 23 gets a line to itself, with its text starting
            // below.
            if (head.size() < text_column - 1)
                out += head.leftJustified(text_column)
                    + Wrapped(QString::fromUtf8(text), text_column, text_column);
            else
                out += head + u'\n' + QString(text_column, u' ')
                    + Wrapped(QString::fromUtf8(text), text_column, text_column);
        }
        return out;
    }

    // Text for troff: a backslash, and a hyphen that is a minus (in options), escaped; a line
    // that would start with a period or an apostrophe protected.
    QString Roff(QString text)
    {
        // Backslashes go first: the other way round, the one put in before a hyphen would be
        // escaped too, and "-v" would come out as "\e-v" instead of "\-v".
        text.replace(u'\\', QStringLiteral("\\e"));
        text.replace(u'-', QStringLiteral("\\-"));
        // Only the start of the text is looked at, so a text of several lines must be escaped line
        // by line.
        if (text.startsWith(u'.') || text.startsWith(u'\''))
            text.prepend(QStringLiteral("\\&"));
        return text;
    }

    QString RoffTable(std::vector<Entry> const& entries, bool bold)
    {
        QString out;
        for (auto const& [term, text] : entries) {
            // .TP takes the next line as the term and what follows as its indented text, so a term
            // must not contain a line break.
            out += QStringLiteral(".TP\n");
            out += (bold ? QStringLiteral(".B ") : QString()) + Roff(QString::fromUtf8(term))
                + u'\n';
            out += Roff(QString::fromUtf8(text)) + u'\n';
        }
        return out;
    }

} // namespace

QString HelpText()
{
    QString out = Usage() + QStringLiteral("\n\n");
    for (QString const& paragraph : Paragraphs())
        out += Wrapped(paragraph, 0, 0) + u'\n';
    out += QStringLiteral("Options:\n") + Table(options);
    // The two spaces are already written, hence the starting column of 2.
    out += QStringLiteral("  ") + Wrapped(QString::fromUtf8(qt_options), 2, 2) + u'\n';
    out += QStringLiteral("Controls:\n") + Table(controls) + u'\n';
    out += QStringLiteral("Exit status:\n") + Table(exit_statuses);
    return out;
}

QString VersionText()
{
    return QStringLiteral("%1 %2\n").arg(
        QString::fromLatin1(program), QStringLiteral(ZAVETH_VERSION));
}

QString ManPage(QString const& date)
{
    QString out;
    // The name's hyphens are escaped by hand here and below, since these literals do not go
    // through Roff().
    out += QStringLiteral(".TH ZAVETH\\-ENGINE 1 \"%1\" \"Zaveth Engine %2\" \"User Commands\"\n")
               .arg(date, QStringLiteral(ZAVETH_VERSION));
    out += QStringLiteral(".SH NAME\nzaveth\\-engine \\- %1\n")
               .arg(Roff(QString::fromUtf8(about::summary)));
    out += QStringLiteral(".SH SYNOPSIS\n.B zaveth\\-engine\n.RI [ options ]\n");
    // Escaped one by one before joining: Roff() on the joined text would protect only the first
    // paragraph, and would not know the .PP requests from text.
    QStringList description;
    for (QString const& paragraph : Paragraphs())
        description += Roff(paragraph);
    out += QStringLiteral(".SH DESCRIPTION\n") + description.join(u"\n.PP\n") + u'\n';
    out += QStringLiteral(".SH OPTIONS\n") + RoffTable(options, true);
    out += QStringLiteral(".PP\n") + Roff(QString::fromUtf8(qt_options)) + u'\n';
    out += QStringLiteral(".SH CONTROLS\n") + RoffTable(controls, true);
    out += QStringLiteral(".SH EXIT STATUS\n") + RoffTable(exit_statuses, false);
    out += QStringLiteral(".SH ENVIRONMENT\n") + RoffTable(environment, true);
    return out;
}

// Errors in the options come first, then help, version and stray arguments: `--help --bogus`
// returns 2, while `--help extra` prints the help and returns 0. The list must start with the
// program's name, which the parser skips.
std::optional<int> Handle(QStringList const& arguments)
{
    QCommandLineParser parser;
    // Qt's options are words after a single dash: -platform, not -p -l -a ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    QCommandLineOption const help(
        { QStringLiteral("h"), QStringLiteral("help") }, QString::fromUtf8(options[0].text));
    QCommandLineOption const version(
        { QStringLiteral("v"), QStringLiteral("version") }, QString::fromUtf8(options[1].text));
    parser.addOption(help);
    parser.addOption(version);
    // Qt's options are declared only so that the parser knows them; their values are not read
    // here.
    for (auto const& [name, takes_value] : qt_own) {
        QCommandLineOption option(QString::fromLatin1(name));
        // A value name is what makes the parser expect a value. Without it, the "xcb" of
        // `-platform xcb` would count as a stray argument and end the program with 2.
        if (takes_value)
            option.setValueName(QStringLiteral("value"));
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        parser.addOption(option);
    }
    auto const usage_error = [&](QString const& what) {
        std::fprintf(
            stderr, "%s: %s\n%s (try --help)\n", program, qPrintable(what), qPrintable(Usage()));
        return exit_usage;
    };
    // parse() only reports a failure, where process() would print its own message and exit, so the
    // status stays ours to choose.
    if (!parser.parse(arguments))
        return usage_error(parser.errorText());
    if (parser.isSet(help)) {
        std::fputs(HelpText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (parser.isSet(version)) {
        std::fputs(VersionText().toLocal8Bit().constData(), stdout);
        return 0;
    }
    if (!parser.positionalArguments().isEmpty())
        return usage_error(
            QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().first()));
    return std::nullopt;
}

} // namespace command_line
