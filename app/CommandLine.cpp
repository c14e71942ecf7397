/*
 * Turns the program's arguments into a TCommand, and converts one to and from the JSON request
 * sent to a running instance. ParseCommandLine first scans for --help or -h. It then walks the
 * arguments once, accepting at most one command option, its value options and Qt's own start
 * options, and collecting positional words. After the loop it checks that each option belongs to
 * the chosen command and gives the positional words to --new. toJson writes only the fields the
 * command uses, and fromJson rebuilds and re-checks them, so a request from outside meets the same
 * limits as a typed line.
 */
#include "CommandLine.h"

#include <QDir>
#include <QJsonValue>

namespace {

// Options of Qt's own that a start may carry (a session manager's restart
// adds -session); they are Qt's to read, never ours.
const QStringList QtValueOptions{
    QStringLiteral("-platform"),      QStringLiteral("-platformpluginpath"),
    QStringLiteral("-platformtheme"), QStringLiteral("-display"),
    QStringLiteral("-session"),       QStringLiteral("-style"),
    QStringLiteral("-stylesheet"),    QStringLiteral("-qwindowgeometry"),
    QStringLiteral("-qwindowtitle"),  QStringLiteral("-qwindowicon"),
    QStringLiteral("-name"),          QStringLiteral("-geometry")};
// These take no value; the options above consume an "=value" or the next argument as theirs.
const QStringList QtFlagOptions{QStringLiteral("-reverse"), QStringLiteral("-nograb"),
                                QStringLiteral("-dograb"), QStringLiteral("-sync")};

// Upper bound for --limit, shared by the parser and by fromJson.
constexpr int MaxLimit = 1000000;

struct TNames
{
    TCommand::Kind kind;
    const char* name;
};
// Start travels as "activate". Invalid has no entry, so CommandName returns an empty string for
// it.
const TNames Names[] = {{TCommand::Start, "activate"},
                        {TCommand::Show, "show"},
                        {TCommand::Due, "due"},
                        {TCommand::New, "new"},
                        {TCommand::ImportFeeds, "import-feeds"},
                        {TCommand::ExportIcs, "export-ics"},
                        {TCommand::Help, "help"}};

TCommand invalid(const QString& error)
{
    TCommand c;
    c.What = TCommand::Invalid;
    c.Error = error;
    return c;
}

// "--name=value" splits into its two parts; anything else has no value.
bool splitValue(const QString& arg, QString& name, QString& value)
{
    const qsizetype eq = arg.indexOf(u'=');
    // An argument with '=' but a single leading dash, such as -name=x, keeps its whole text as the
    // name and so matches no value option.
    if (!arg.startsWith(QLatin1String("--")) || eq < 0) {
        name = arg;
        return false;
    }
    // Only the first '=' splits: "--type=a=b" gives the name "--type" and the value "a=b".
    name = arg.left(eq);
    value = arg.mid(eq + 1);
    return true;
}

} // namespace

QString CommandName(TCommand::Kind kind)
{
    for (const TNames& n : Names)
        if (n.kind == kind)
            return QString::fromLatin1(n.name);
    return QString();
}

TCommand ParseCommandLine(const QStringList& args, const QString& relativeTo)
{
    // Asking for help is never an error, whatever else the line holds.
    for (const QString& arg : args) {
        // After "--", a --help is a positional word, not a request for help.
        if (arg == QLatin1String("--"))
            break;
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            TCommand help;
            help.What = TCommand::Help;
            return help;
        }
    }
    TCommand c;
    bool commandSeen = false;
    bool optionsEnded = false;
    QStringList positional;

    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& arg = args.at(i);
        // A lone "-" and every argument after "--" count as positional words.
        if (optionsEnded || !arg.startsWith(u'-') || arg == QLatin1String("-")) {
            positional << arg;
            continue;
        }
        if (arg == QLatin1String("--")) {
            optionsEnded = true;
            continue;
        }
        QString name, value;
        const bool hasValue = splitValue(arg, name, value);
        // The value of an option: after '=' or the next argument.
        auto takeValue = [&](QString& out) {
            if (hasValue) {
                out = value;
                return true;
            }
            if (i + 1 >= args.size())
                return false;
            out = args.at(++i);
            return true;
        };
        // Marks the single command; a second command option makes the whole line invalid.
        auto command = [&](TCommand::Kind kind) {
            if (commandSeen)
                return false;
            commandSeen = true;
            c.What = kind;
            return true;
        };

        // An argument with one dash is accepted only when it is a Qt option, and a Qt value option
        // without its value is an error.
        if (!name.startsWith(QLatin1String("--"))) {
            // Qt's own options belong to a start only.
            if (QtValueOptions.contains(name) || QtFlagOptions.contains(name)) {
                if (QtValueOptions.contains(name)) {
                    QString ignored;
                    if (!takeValue(ignored))
                        return invalid(QStringLiteral("%1 に値がありません").arg(name));
                }
                continue;
            }
            return invalid(QStringLiteral("不明なオプションです: %1").arg(arg));
        }
        if (name == QLatin1String("--due") || name == QLatin1String("--new") ||
            name == QLatin1String("--import-feeds") || name == QLatin1String("--show") ||
            name == QLatin1String("--export-ics")) {
            const TCommand::Kind kind = name == QLatin1String("--due")    ? TCommand::Due
                                        : name == QLatin1String("--new")  ? TCommand::New
                                        : name == QLatin1String("--show") ? TCommand::Show
                                        : name == QLatin1String("--import-feeds")
                                            ? TCommand::ImportFeeds
                                            : TCommand::ExportIcs;
            if (!command(kind))
                return invalid(QStringLiteral("コマンドは一つだけ指定してください: %1").arg(name));
            // Only --export-ics takes a value. The other commands refuse "=value" but leave a
            // following argument to be a positional word.
            if (kind == TCommand::ExportIcs) {
                if (!takeValue(c.File) || c.File.isEmpty())
                    return invalid(QStringLiteral("--export-ics に出力ファイルがありません"));
            } else if (hasValue) {
                return invalid(QStringLiteral("%1 は値をとりません").arg(name));
            }
            continue;
        }
        if (name == QLatin1String("--limit")) {
            QString text;
            if (!takeValue(text))
                return invalid(QStringLiteral("--limit に値がありません"));
            bool ok = false;
            // toInt fails on a non-number or an empty text; 0, negatives and anything above
            // MaxLimit fail the range check.
            const int n = text.toInt(&ok);
            if (!ok || n < 1 || n > MaxLimit)
                return invalid(QStringLiteral("--limit の値が正しくありません: %1").arg(text));
            c.Limit = n;
            continue;
        }
        if (name == QLatin1String("--type") || name == QLatin1String("--group")) {
            QString text;
            if (!takeValue(text) || text.isEmpty())
                return invalid(QStringLiteral("%1 に名前がありません").arg(name));
            (name == QLatin1String("--type") ? c.TypeName : c.GroupName) = text;
            continue;
        }
        return invalid(QStringLiteral("不明なオプションです: %1").arg(arg));
    }

    // Each option belongs to one command.
    if (c.Limit != 0 && c.What != TCommand::Due)
        return invalid(QStringLiteral("--limit は --due とだけ使えます"));
    // These checks run after the loop because a command may come after its options, as in "--limit
    // 5 --due".
    if ((!c.TypeName.isEmpty() || !c.GroupName.isEmpty()) && c.What != TCommand::New)
        return invalid(QStringLiteral("--type と --group は --new とだけ使えます"));

    // For --new the first positional word is the title and an optional second one is the body. A
    // third is refused: "--new a b c" fails naming "c".
    if (c.What == TCommand::New) {
        if (positional.isEmpty())
            return invalid(QStringLiteral("--new にタイトルがありません"));
        if (positional.size() > 2)
            return invalid(QStringLiteral("余分な引数があります: %1").arg(positional.at(2)));
        c.Title = positional.at(0);
        if (c.Title.contains(u'\n') || c.Title.contains(u'\r'))
            return invalid(QStringLiteral("タイトルは一行で指定してください"));
        // value(1) yields an empty body when only a title was given.
        c.Body = positional.value(1);
    } else if (!positional.isEmpty()) {
        return invalid(QStringLiteral("余分な引数があります: %1").arg(positional.at(0)));
    }
    // Resolved here against the caller's folder, so the request carries the absolute path that
    // fromJson insists on.
    if (c.What == TCommand::ExportIcs)
        c.File = QDir::cleanPath(QDir(relativeTo).absoluteFilePath(c.File));
    return c;
}

QJsonObject TCommand::toJson() const
{
    // Only the fields of the given command are written. A Due limit of 0 is left out and reads
    // back as 0.
    QJsonObject o{{QStringLiteral("command"), CommandName(What)}};
    if (What == Due && Limit > 0)
        o.insert(QStringLiteral("limit"), Limit);
    if (What == New) {
        o.insert(QStringLiteral("title"), Title);
        o.insert(QStringLiteral("body"), Body);
        if (!TypeName.isEmpty())
            o.insert(QStringLiteral("type"), TypeName);
        if (!GroupName.isEmpty())
            o.insert(QStringLiteral("group"), GroupName);
    }
    if (What == ExportIcs)
        o.insert(QStringLiteral("file"), File);
    return o;
}

TCommand TCommand::fromJson(const QJsonObject& json)
{
    const QString name = json.value(QStringLiteral("command")).toString();
    TCommand c;
    c.What = Invalid;
    // A missing or non-string command gives an empty name, which matches no entry and so ends as
    // Invalid.
    for (const TNames& n : Names)
        if (name == QLatin1String(n.name))
            c.What = n.kind;
    if (c.What == Invalid) {
        c.Error = QStringLiteral("不明な要求です: %1").arg(name);
        return c;
    }
    // A missing or non-numeric limit reads as 0, the default count. Negatives and values above
    // MaxLimit are refused.
    const int limit = json.value(QStringLiteral("limit")).toInt(0);
    if (c.What == Due && (limit < 0 || limit > MaxLimit))
        return invalid(QStringLiteral("--limit の値が正しくありません: %1").arg(limit));
    if (c.What == Due)
        c.Limit = limit;
    if (c.What == New) {
        c.Title = json.value(QStringLiteral("title")).toString();
        c.Body = json.value(QStringLiteral("body")).toString();
        c.TypeName = json.value(QStringLiteral("type")).toString();
        c.GroupName = json.value(QStringLiteral("group")).toString();
        // The title keeps the parser's one-line rule; the body may hold line breaks.
        if (c.Title.contains(u'\n') || c.Title.contains(u'\r'))
            return invalid(QStringLiteral("タイトルは一行で指定してください"));
    }
    if (c.What == ExportIcs) {
        c.File = json.value(QStringLiteral("file")).toString();
        // Only the caller knows its working folder: a relative path here
        // would land wherever this instance happens to run.
        if (!QDir::isAbsolutePath(c.File))
            return invalid(QStringLiteral("出力ファイルは絶対パスで指定してください"));
    }
    return c;
}

QString CommandUsage()
{
    // Lists the commands ParseCommandLine accepts and the statuses 0, 1 and 2 defined as ExitOk,
    // ExitFailure and ExitUsage.
    return QStringLiteral(
        "使い方: kwil [コマンド]\n"
        "\n"
        "コマンドなしで起動すると付箋を表示します（起動済みならその Kwil を前面に出します）。\n"
        "\n"
        "  --due [--limit N]      デスクトップに表示される付箋を優先度順に N 件表示する\n"
        "                         （既定はオプションの付箋最大数）。1行に1件:\n"
        "                         IDKEY<TAB>優先度<TAB>開始<TAB>終了<TAB>タイトル\n"
        "  --new [--type 種類] [--group グループ] タイトル [本文]\n"
        "                         付箋を新しく作る（起動中ならすぐに表示する）\n"
        "  --import-feeds         フィードを一回取り込み、追加した件数を表示する\n"
        "  --export-ics ファイル  付箋を iCalendar (VTODO) 形式で書き出す\n"
        "  --show                 一覧・検索ウィンドウを表示する（未起動なら起動する）\n"
        "  --help                 この説明を表示する\n"
        "\n"
        "Kwil が起動中ならコマンドはその Kwil が実行し、そうでなければデータベースを\n"
        "直接開いて実行します（画面は不要です）。\n"
        "終了コード: 0 成功、1 失敗、2 コマンドラインの誤り。\n");
}
