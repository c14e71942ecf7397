/*
 * Converts note text between the editor's form and the stored TITLE and MEMO, keeps additions
 * within the body length limit, and finds and builds links. Editor bodies use LF, stored text uses
 * CR LF, and ToStoredText and FromStoredText convert between them. SplitEditBody and
 * SplitLeaveEdit cut a title from the first line, measured by TitleCutDoubleByte or TitleCutChars,
 * never splitting a surrogate pair. FitInsertion and FitSearchResults trim additions to a limit,
 * FindLinks and the link helpers work from LinkSchemes, and the time-label functions format a
 * note's dates for its header.
 */
#include "NoteText.h"

#include <algorithm>
#include <cstdlib>

namespace {
const QString NoteScheme = QStringLiteral("fusen:");
const QString CrLf = QStringLiteral("\r\n");

} // namespace

int DoubleByteLength(char32_t ucs)
{
    // ASCII and half-width katakana count as one column, everything else as two;
    // TitleCutDoubleByte applies this measure to titles.
    if (ucs < 0x80)
        return 1;
    if (ucs >= 0xFF61 && ucs <= 0xFF9F) // half-width katakana
        return 1;
    return 2;
}

QStringList BodyLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    // A final LF ends the last line rather than starting an empty one: "a\nb\n" gives two lines,
    // "\n" one empty line.
    QStringList lines = text.split(u'\n');
    if (lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

int TitleCutChars(const QString& line, int maxChars)
{
    if (line.size() <= maxChars)
        return line.size();
    int cut = maxChars;
    // When the cut would fall between the halves of a surrogate pair, the whole pair goes to the
    // rest.
    if (cut > 0 && line.at(cut - 1).isHighSurrogate() && line.at(cut).isLowSurrogate())
        --cut;
    return cut;
}

int TitleCutDoubleByte(const QString& line, int maxBytes)
{
    int bytes = 0;
    int i = 0;
    while (i < line.size()) {
        const char16_t c = line.at(i).unicode();
        const bool pair =
            QChar::isHighSurrogate(c) && i + 1 < line.size() && line.at(i + 1).isLowSurrogate();
        const int n = DoubleByteLength(pair ? QChar::surrogateToUcs4(c, line.at(i + 1).unicode())
                                            : char32_t{c});
        // Stops before the first character that would pass maxBytes; e.g. with 5, "ab" uses 2, a
        // wide character brings 4, the next would need 6, so 3 code units are returned.
        if (bytes + n > maxBytes)
            break;
        bytes += n;
        i += pair ? 2 : 1;
    }
    return i;
}

TTitleMemo SplitEditBody(const QString& body)
{
    // Every character of the body ends up in TITLE or MEMO whatever its
    // length: a body the size check would refuse is still saved whole.
    TTitleMemo out;
    QStringList lines = BodyLines(body);
    if (lines.isEmpty())
        return out;
    const QString first = lines.first();
    const int cut = TitleCutDoubleByte(first);
    out.title = first.left(cut);
    // Whatever the title could not take stays as the first memo line, and every memo line ends
    // with CR LF, so "abc\nd" cut after 2 columns gives title "ab" and memo "c\r\nd\r\n".
    if (cut >= first.size())
        lines.removeFirst();
    else
        lines.first() = first.mid(cut);
    for (const QString& line : std::as_const(lines))
        out.memo += line + CrLf;
    return out;
}

TLeaveSplit SplitLeaveEdit(const QString& body)
{
    TLeaveSplit out;
    if (body.isEmpty())
        return out;
    out.hasLine = true;
    const int nl = body.indexOf(u'\n');
    const QString first = nl < 0 ? body : body.left(nl);
    const QString rest = nl < 0 ? QString() : body.mid(nl + 1);
    const int cut = TitleCutChars(first);
    out.title = first.left(cut);
    // A cut inside the first line puts its rest before the following lines, with the LF kept only
    // where the body had one.
    if (cut >= first.size())
        out.body = rest;
    else
        out.body = first.mid(cut) + (nl < 0 ? QString() : QStringLiteral("\n") + rest);
    return out;
}

QString BodyTooLargeMessage(int length)
{
    return QStringLiteral("テキストサイズが大きすぎます(") + QString::number(length) +
           QStringLiteral(")\n\r保存可能なサイズは ") + QString::number(MaxBodyLength) +
           QStringLiteral(" 文字です");
}

int ViewBodyLimit(const QString& title)
{
    // Example: a 10-character title leaves MaxBodyLength less 11, and the result never drops below
    // 0.
    return std::max(0, MaxBodyLength - static_cast<int>(title.size()) - 1);
}

int FitInsertion(const QString& insert, int length, int replaced, int limit)
{
    // room is the limit less what remains once the replaced text is gone; e.g. limit 100, length
    // 95, 5 replaced gives room 10, and 12 characters to insert keep 10, or 9 if the tenth starts
    // a surrogate pair.
    const int room = limit - (length - replaced);
    if (room <= 0)
        return 0;
    if (insert.size() <= room)
        return static_cast<int>(insert.size());
    int keep = room;
    // insert is longer than room here, so the character at index keep exists.
    if (insert.at(keep - 1).isHighSurrogate() && insert.at(keep).isLowSurrogate())
        --keep;
    return keep;
}

TSearchAppend FitSearchResults(const QString& body, const QList<QPair<int32_t, QString>>& rows,
                               int limit)
{
    TSearchAppend out;
    // A cut line would be a link to some other note: lines go whole or not at all.
    bool needBreak = !body.isEmpty() && !body.endsWith(u'\n');
    qsizetype length = body.size();
    for (const auto& row : rows) {
        const QString line = (needBreak ? QStringLiteral("\n") : QString()) +
                             SearchResultLine(row.first, row.second);
        // The first line that does not fit ends the loop; it and every later row count as skipped
        // even if a shorter one would fit.
        if (length + line.size() > limit) {
            out.skipped = static_cast<int>(rows.size()) - out.added;
            break;
        }
        out.text += line;
        length += line.size();
        needBreak = true;
        ++out.added;
    }
    return out;
}

QString PasteCutMessage(int leftOut)
{
    return QStringLiteral("テキストサイズが大きすぎます\r\n入りきらない ") +
           QString::number(leftOut) + QStringLiteral(" 文字は貼り付けませんでした");
}

QString SearchCutMessage(int skipped)
{
    return QStringLiteral("テキストサイズが大きすぎます\r\n入りきらない ") +
           QString::number(skipped) + QStringLiteral(" 件の検索結果は追加しませんでした");
}

QString ToStoredText(const QString& body)
{
    QString s = body;
    s.replace(u'\n', CrLf);
    return s;
}

QString FromStoredText(const QString& stored)
{
    QString s = stored;
    // CR LF is replaced first so it becomes one break, not two.
    s.replace(CrLf, QStringLiteral("\n"));
    s.replace(u'\r', u'\n');
    // Paragraph and line separators would split the body differently from
    // the line rules above.
    s.replace(QChar::ParagraphSeparator, u'\n');
    s.replace(QChar::LineSeparator, u'\n');
    return s;
}

// --- links ---------------------------------------------------------------

const QStringList& LinkSchemes()
{
    static const QStringList schemes{QStringLiteral("http://"), QStringLiteral("https://"),
                                     QStringLiteral("ftp://"),  QStringLiteral("ftps://"),
                                     QStringLiteral("file://"), QStringLiteral("mailto:"),
                                     QStringLiteral("callto:"), NoteScheme};
    return schemes;
}

bool IsLinkEndChar(QChar c)
{
    // Only the low byte of the code unit is compared; tab through CR, space, both quote marks and
    // the closing parenthesis, bracket and brace end a link.
    const unsigned low = c.unicode() & 0xFF;
    return (low >= 0x08 && low <= 0x0D) || low == 0x20 || low == 0x22 || low == 0x27 ||
           low == 0x29 || low == 0x5D || low == 0x7D;
}

QList<TLinkSpan> FindLinks(const QString& text, const QStringList& schemes)
{
    QList<TLinkSpan> out;
    int from = 0;
    while (from < text.size()) {
        int found = -1;
        for (const QString& scheme : schemes) {
            // The earliest match of any scheme wins, and matching is case-sensitive.
            const int at = text.indexOf(scheme, from, Qt::CaseSensitive);
            if (at >= 0 && (found < 0 || at < found))
                found = at;
        }
        if (found < 0)
            break;
        int end = found;
        while (end < text.size() && !IsLinkEndChar(text.at(end)))
            ++end;
        out << TLinkSpan{found, end - found};
        // The ending character is stepped over, so the next search starts after it.
        from = end + 1;
    }
    return out;
}

QString LinkTagText(int32_t id, const QString& title)
{
    QString quoted = title;
    // Quote marks in the title are doubled; SearchResultLine writes the title unchanged.
    quoted.replace(u'"', QStringLiteral("\"\""));
    return NoteScheme + QString::number(id) + QStringLiteral(" \"") + quoted + u'"';
}

QString SearchResultLine(int32_t id, const QString& title)
{
    return NoteScheme + QString::number(id) + QStringLiteral(" \"") + title + u'"';
}

QString TrimLinkText(const QString& text)
{
    int b = 0;
    int e = text.size();
    // Trims every code unit up to 0x20, control characters as well as spaces.
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

int32_t NoteLinkKey(const QString& linkText)
{
    if (!linkText.startsWith(NoteScheme, Qt::CaseSensitive))
        return -1;
    bool ok = false;
    // Reads at most 10 characters after the scheme: "fusen:123" gives 123, and anything there that
    // is not a whole number gives 0, while text without the scheme gave -1 above.
    const int32_t key = linkText.mid(NoteScheme.size(), 10).toInt(&ok, 10);
    return ok ? key : 0;
}

bool IsOpenableAddress(const QString& linkText)
{
    // Note links are left out, and a bare scheme with nothing after it is not an address.
    for (const QString& scheme : LinkSchemes())
        if (scheme != NoteScheme && linkText.startsWith(scheme, Qt::CaseSensitive) &&
            linkText.size() > scheme.size())
            return true;
    return false;
}

// --- time label ----------------------------------------------------------

int DaysBetween(TDateTime a, TDateTime b)
{
    // Whole days of the absolute difference, truncated: 89 days and 23 hours count as 89.
    const int64_t span = std::llabs(dateTimeToMSecs(a) - dateTimeToMSecs(b));
    return static_cast<int>(span / 86400000);
}

QString TimeLabelText(TDateTime start, TDateTime end, int priority, TDateTime now)
{
    // A start 90 or more days from now, in either direction, uses the date-only pattern; nearer
    // starts use the pattern with hours and minutes.
    const QString f = DaysBetween(now, start) >= 90 ? QStringLiteral("yyyy/mm/dd")
                                                    : QStringLiteral("mm/dd hh:nn");
    QString text = start.format(f);
    // An end of zero means none, so only the start is shown.
    if (!end.isZero())
        text += QStringLiteral(" - ") + end.format(f);
    return text + QStringLiteral(" [") + QString::number(priority) + u']';
}

QString HeaderHintText(const QString& title, const QString& timeLabel, const QString& typeLabel)
{
    return title + u'\n' + timeLabel + u' ' + typeLabel;
}
