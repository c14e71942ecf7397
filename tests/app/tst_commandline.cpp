/*
 * Tests ParseCommandLine, which turns an argument list and a working folder into a TCommand
 * carrying a kind, a limit, type and group names, a title, a body and an export file. Refused
 * lists give the Invalid kind and an Error that names the offending argument or the missing piece.
 * Parsed commands must survive the JSON form that toJson and fromJson carry, and fromJson must
 * refuse broken requests on its own. The usage text must mention every option.
 */
#include "app/CommandLine.h"

#include <QTest>

// Lets the command kind serve as a QTest data column.
Q_DECLARE_METATYPE(TCommand::Kind)

class TestCommandLine : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void parse_data();
    void parse();
    void refused_data();
    void refused();
    void exportPathIsMadeAbsolute();
    void requestRoundTrip_data();
    void requestRoundTrip();
    void malformedRequests_data();
    void malformedRequests();
    void usageNamesEveryCommand();
};

void TestCommandLine::parse_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<TCommand::Kind>("kind");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("type");
    QTest::addColumn<QString>("group");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("body");

    const QString e;
    // Rows with nothing to check in a field expect the empty string e, and a limit of 0 where none
    // was given.
    QTest::newRow("nothing") << QStringList{} << TCommand::Start << 0 << e << e << e << e;
    // Qt's own options are skipped together with their values (xcb, the session id), leaving a
    // plain start.
    QTest::newRow("qt options") << QStringList{"-platform", "xcb", "-session", "1234_5", "-reverse"}
                                << TCommand::Start << 0 << e << e << e << e;
    QTest::newRow("show") << QStringList{"--show"} << TCommand::Show << 0 << e << e << e << e;
    QTest::newRow("help") << QStringList{"--help"} << TCommand::Help << 0 << e << e << e << e;
    // --help or -h wins over everything else on the line, even an unknown option that would
    // otherwise be refused.
    QTest::newRow("help wins") << QStringList{"--due", "--bogus", "-h"} << TCommand::Help << 0 << e
                               << e << e << e;
    QTest::newRow("due") << QStringList{"--due"} << TCommand::Due << 0 << e << e << e << e;
    QTest::newRow("due limit") << QStringList{"--due", "--limit", "40"} << TCommand::Due << 40 << e
                               << e << e << e;
    // The limit is taken both as a separate word and after "=", and it may come before --due, as
    // the next row shows.
    QTest::newRow("due limit=") << QStringList{"--due", "--limit=7"} << TCommand::Due << 7 << e << e
                                << e << e;
    QTest::newRow("limit first") << QStringList{"--limit", "3", "--due"} << TCommand::Due << 3 << e
                                 << e << e << e;
    QTest::newRow("new title") << QStringList{"--new", "買い物"} << TCommand::New << 0 << e << e
                               << "買い物" << e;
    // Options and their values may stand between and before the positional words; the first
    // positional word is the title and the second is the body, which may hold line breaks.
    QTest::newRow("new all") << QStringList{"--new",      "--type", "仕事",
                                            "--group=家", "題",     "本文\n二行"}
                             << TCommand::New << 0 << "仕事"
                             << "家"
                             << "題"
                             << "本文\n二行";
    // After "--" every word is positional, even one that starts with dashes.
    QTest::newRow("new dash title") << QStringList{"--new", "--", "-5 度", "--not-an-option"}
                                    << TCommand::New << 0 << e << e << "-5 度"
                                    << "--not-an-option";
    // An empty body word leaves the body empty, the same as giving none.
    QTest::newRow("new empty body")
        << QStringList{"--new", "t", ""} << TCommand::New << 0 << e << e << "t" << e;
    QTest::newRow("import") << QStringList{"--import-feeds"} << TCommand::ImportFeeds << 0 << e << e
                            << e << e;
    QTest::newRow("export") << QStringList{"--export-ics", "/tmp/a.ics"} << TCommand::ExportIcs << 0
                            << e << e << e << e;
}

void TestCommandLine::parse()
{
    QFETCH(QStringList, args);
    QFETCH(TCommand::Kind, kind);
    // The second argument is the folder that relative paths are resolved against.
    const TCommand c = ParseCommandLine(args, QStringLiteral("/home/u"));
    // On a refusal the parser's own message is printed, which names the cause.
    QVERIFY2(c.What != TCommand::Invalid, qPrintable(c.Error));
    QCOMPARE(c.What, kind);
    QTEST(c.Limit, "limit");
    QTEST(c.TypeName, "type");
    QTEST(c.GroupName, "group");
    QTEST(c.Title, "title");
    QTEST(c.Body, "body");
}

void TestCommandLine::refused_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::addColumn<QString>("error");

    QTest::newRow("unknown long") << QStringList{"--bogus"} << "--bogus";
    QTest::newRow("unknown short") << QStringList{"-x"} << "-x";
    QTest::newRow("stray argument") << QStringList{"hello"} << "hello";
    // With two commands, the error names the second one, the one that clashed.
    QTest::newRow("two commands") << QStringList{"--due", "--show"} << "--show";
    QTest::newRow("same twice") << QStringList{"--due", "--due"} << "--due";
    QTest::newRow("limit without value") << QStringList{"--due", "--limit"} << "--limit";
    QTest::newRow("limit zero") << QStringList{"--due", "--limit", "0"} << "0";
    QTest::newRow("limit negative") << QStringList{"--due", "--limit=-3"} << "-3";
    QTest::newRow("limit text") << QStringList{"--due", "--limit", "ten"} << "ten";
    // A number past the 32-bit int range is refused instead of wrapping around.
    QTest::newRow("limit huge") << QStringList{"--due", "--limit", "99999999999"} << "99999999999";
    // --limit belongs only to --due.
    QTest::newRow("limit elsewhere") << QStringList{"--show", "--limit", "3"} << "--limit";
    QTest::newRow("due extra") << QStringList{"--due", "5"} << "5";
    // A missing title has no argument to name, so the check looks for the word for title in the
    // message.
    QTest::newRow("new no title") << QStringList{"--new"} << "タイトル";
    QTest::newRow("new three") << QStringList{"--new", "a", "b", "c"} << "c";
    // A title must be one line; the message says so instead of quoting the title.
    QTest::newRow("new two-line title") << QStringList{"--new", "a\nb"} << "一行";
    QTest::newRow("type without value") << QStringList{"--new", "--type"} << "--type";
    // An empty value after "=" is refused like a missing one.
    QTest::newRow("type empty") << QStringList{"--new", "--type=", "t"} << "--type";
    QTest::newRow("type elsewhere") << QStringList{"--due", "--type", "x"} << "--type";
    QTest::newRow("export no file") << QStringList{"--export-ics"} << "--export-ics";
    QTest::newRow("export empty") << QStringList{"--export-ics="} << "--export-ics";
    // --import-feeds takes no value at all.
    QTest::newRow("import value") << QStringList{"--import-feeds=1"} << "--import-feeds";
    // A Qt option whose value is missing is refused rather than skipped.
    QTest::newRow("qt option no value") << QStringList{"-platform"} << "-platform";
}

void TestCommandLine::refused()
{
    QFETCH(QStringList, args);
    QFETCH(QString, error);
    const TCommand c = ParseCommandLine(args, QStringLiteral("/home/u"));
    QCOMPARE(c.What, TCommand::Invalid);
    // Only containment is checked, so the wording around the named token can change freely.
    QVERIFY2(c.Error.contains(error), qPrintable(c.Error));
}

void TestCommandLine::exportPathIsMadeAbsolute()
{
    TCommand c = ParseCommandLine({"--export-ics", "out/../todo.ics"}, QStringLiteral("/home/u"));
    QCOMPARE(c.File, QStringLiteral("/home/u/todo.ics"));
    c = ParseCommandLine({"--export-ics=/var/x.ics"}, QStringLiteral("/home/u"));
    QCOMPARE(c.File, QStringLiteral("/var/x.ics"));
}

void TestCommandLine::requestRoundTrip_data()
{
    QTest::addColumn<QStringList>("args");
    QTest::newRow("plain start") << QStringList{};
    QTest::newRow("show") << QStringList{"--show"};
    QTest::newRow("due") << QStringList{"--due"};
    QTest::newRow("due limit") << QStringList{"--due", "--limit", "12"};
    QTest::newRow("new") << QStringList{"--new", "--type", "仕事", "--group", "家", "題", "本文"};
    QTest::newRow("new bare") << QStringList{"--new", "題"};
    QTest::newRow("import") << QStringList{"--import-feeds"};
    QTest::newRow("export") << QStringList{"--export-ics", "a.ics"};
}

void TestCommandLine::requestRoundTrip()
{
    QFETCH(QStringList, args);
    const TCommand c = ParseCommandLine(args, QStringLiteral("/home/u"));
    QVERIFY(c.What != TCommand::Invalid);
    // The compare needs every field to survive the trip, the absolute export path included.
    QCOMPARE(TCommand::fromJson(c.toJson()), c);
}

void TestCommandLine::malformedRequests_data()
{
    QTest::addColumn<QJsonObject>("json");
    QTest::newRow("no command") << QJsonObject{};
    QTest::newRow("unknown") << QJsonObject{{"command", "format-disk"}};
    // fromJson gets no working folder to resolve against, so it takes only an absolute path.
    QTest::newRow("relative file") << QJsonObject{{"command", "export-ics"}, {"file", "x.ics"}};
    QTest::newRow("empty file") << QJsonObject{{"command", "export-ics"}, {"file", ""}};
    QTest::newRow("negative limit") << QJsonObject{{"command", "due"}, {"limit", -1}};
    // A carriage return counts as a line break in a title, just as a newline does on the command
    // line.
    QTest::newRow("two-line title") << QJsonObject{{"command", "new"}, {"title", "a\rb"}};
}

void TestCommandLine::malformedRequests()
{
    QFETCH(QJsonObject, json);
    const TCommand c = TCommand::fromJson(json);
    QCOMPARE(c.What, TCommand::Invalid);
    // Every refusal carries a message for the user.
    QVERIFY(!c.Error.isEmpty());
}

void TestCommandLine::usageNamesEveryCommand()
{
    const QString usage = CommandUsage();
    for (const char* option : {"--due", "--limit", "--new", "--type", "--group", "--import-feeds",
                               "--export-ics", "--show", "--help"})
        QVERIFY2(usage.contains(QLatin1String(option)), option);
    // The usage text ends with a newline, so it prints as whole lines.
    QVERIFY(usage.endsWith(u'\n'));
}

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
