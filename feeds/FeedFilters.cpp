/*
 * The subscription's word and category filters, plus clean-up of item texts. One tokenizer serves
 * both lists and differs only in whether commas separate. Each match function treats an empty
 * filter or list as matching everything. StripTags, TrimLines and CutToColumn each walk the text
 * one character at a time.
 */
#include "FeedFilters.h"

#include "FeedParser.h"

namespace {

bool isBlank(QChar c)
{
    // Space and every control character below it count as blanks.
    return c.unicode() <= 0x20;
}

// The tokenizer both lists share; `comma` adds the comma as a separator.
QStringList splitQuoted(const QString& s, bool comma, bool keepEmptyQuoted)
{
    QStringList out;
    const qsizetype n = s.size();
    qsizetype i = 0;
    auto isSep = [&](QChar c) { return isBlank(c) || (comma && c == QLatin1Char(',')); };
    while (i < n) {
        while (i < n && isSep(s[i]))
            ++i;
        if (i >= n)
            break;
        QString word;
        bool quoted = false;
        // A quoted run and the unquoted characters right after it form one word: "a ""b"" c"d
        // gives a "b" cd. A quote that is never closed runs to the end of the text.
        if (s[i] == QLatin1Char('"')) {
            quoted = true;
            ++i;
            while (i < n) {
                if (s[i] == QLatin1Char('"')) {
                    if (i + 1 < n && s[i + 1] == QLatin1Char('"')) { // "" is a quote
                        word += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                word += s[i++];
            }
        }
        while (i < n && !isSep(s[i]))
            word += s[i++];
        // An empty quoted word such as "" is dropped, since both callers pass false.
        if (!word.isEmpty() || (quoted && keepEmptyQuoted))
            out << word;
    }
    return out;
}

} // namespace

QStringList SplitFilterWords(const QString& filter)
{
    return splitQuoted(filter, false, false);
}

bool MatchWords(const QString& filter, const QString& text)
{
    if (filter.isEmpty())
        return true;
    // Both sides are upper-cased, so the comparison ignores case without a case-insensitive
    // search.
    const QString upper = text.toUpper();
    for (const QString& w : SplitFilterWords(filter))
        if (upper.contains(w.toUpper()))
            return true;
    return false;
}

QStringList SplitCategoryList(const QString& catFilter)
{
    return splitQuoted(catFilter, true, false);
}

bool MatchCategories(const QStringList& categories, const QStringList& list)
{
    if (list.isEmpty())
        return true;
    for (const QString& c : categories)
        if (list.contains(c, Qt::CaseInsensitive))
            return true;
    return false;
}

QString StripTags(const QString& text)
{
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (c != QLatin1Char('<')) {
            out += c;
            ++i;
            continue;
        }
        // For "a<b<c>d", the first scan stops at the second "<", so only the first "<" goes. Then
        // "<c>" is removed, which gives "abd".
        qsizetype j = i + 1;
        while (j < n && text[j] != QLatin1Char('>') && text[j] != QLatin1Char('\r') &&
               text[j] != QLatin1Char('\n') && text[j] != QLatin1Char('<'))
            ++j;
        if (j < n && text[j] == QLatin1Char('>'))
            i = j + 1;
        else
            ++i;
    }
    return out;
}

QString TrimLines(const QString& text)
{
    if (text.isEmpty())
        return QString();
    QString t = text;
    // CR LF is replaced before a lone CR; in the other order, each CR LF would become two line
    // breaks.
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = t.split(QLatin1Char('\n'));
    // A final line break ends the last line; it does not start another.
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    QString out;
    for (const QString& line : lines) {
        qsizetype b = 0, e = line.size();
        while (b < e && isBlank(line[b]))
            ++b;
        while (e > b && isBlank(line[e - 1]))
            --e;
        out += line.mid(b, e - b);
        out += QLatin1String("\r\n");
    }
    return out;
}

QString ItemKey(const TFeedItem& item)
{
    if (!item.link.isEmpty())
        return item.link;
    if (!item.guid.isEmpty())
        return item.guid;
    return StripTags(item.title);
}

QString CutToColumn(const QString& text, int chars)
{
    qsizetype count = 0, bytes = 0, i = 0;
    const qsizetype n = text.size();
    while (i < n) {
        // An unpaired surrogate counts as one character of three bytes.
        const bool pair = text[i].isHighSurrogate() && i + 1 < n && text[i + 1].isLowSurrogate();
        const char32_t cp = pair ? QChar::surrogateToUcs4(text[i], text[i + 1]) : text[i].unicode();
        const int len = cp < 0x80 ? 1 : cp < 0x800 ? 2 : cp < 0x10000 ? 3 : 4;
        // Both limits apply. With chars 2, "日本語" keeps "日本" by count, while two 4-byte emoji need
        // 8 bytes, over the 6 allowed, so only the first one stays.
        if (count + 1 > chars || bytes + len > qsizetype(chars) * 3)
            break;
        ++count;
        bytes += len;
        i += pair ? 2 : 1;
    }
    // The text is returned unchanged when nothing had to be cut.
    return i == n ? text : text.left(i);
}
