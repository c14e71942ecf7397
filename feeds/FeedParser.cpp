/*
 * Turns the bytes of an RSS or Atom feed into a list of items, and reads feed dates into local
 * time. ParseFeed first sets up libxml2 once with a loader that refuses external input, then
 * parses the bytes into a tree with recovery on. It picks a reader by the root element's name:
 * collectRss finds RSS items and rssItem reads each one, while atomEntry reads Atom entries. Both
 * readers keep the first occurrence of each field, fill gaps from fallback elements after the
 * scan, and pass date strings to ParseFeedDate, which tries the W3C form before RFC 822. Items
 * still without a date get the parse time.
 */
#include "FeedParser.h"

#include <QDateTime>
#include <QRegularExpression>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/uri.h>
#include <libxml/xmlsave.h>

#include <memory>
#include <mutex>

namespace {

// Refuses every external entity and DTD: a feed must never make us read a
// local file or reach another host.
xmlParserInputPtr refuseExternal(const char*, const char*, xmlParserCtxtPtr)
{
    // The loader is set process-wide by initLibxml, so it covers every libxml2 parse in the
    // process, not only feeds.
    return nullptr;
}

// Drops libxml2's generic error messages, so recovered errors print nothing; the error code is
// still read from the parser context afterwards.
void silentErrors(void*, const char*, ...)
{}

void initLibxml()
{
    // call_once runs the setup exactly once, even when several threads parse at the same time.
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        xmlSetExternalEntityLoader(refuseExternal);
    });
}

// A null pointer from libxml2, such as a missing name, content or attribute, becomes a null
// QString.
QString fromXml(const xmlChar* s)
{
    return s ? QString::fromUtf8(reinterpret_cast<const char*>(s)) : QString();
}

// Gives the name without its prefix, because libxml2 keeps the prefix in ns; "dc:date" gives
// "date".
QString localName(const xmlNode* n)
{
    return fromXml(n->name);
}

// Gives an empty string for an element in no namespace; the readers use this to tell core elements
// from same-named extension elements.
QString nsHref(const xmlNode* n)
{
    return n->ns ? fromXml(n->ns->href) : QString();
}

// Compares the local name only, so an element of any namespace matches.
bool isElement(const xmlNode* n, const char* name)
{
    return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, BAD_CAST name) == 0;
}

// xmlGetProp returns an allocated copy, which is freed here after conversion; it matches the
// attribute by name whatever its namespace.
QString attr(const xmlNode* n, const char* name)
{
    xmlChar* v = xmlGetProp(n, BAD_CAST name);
    QString s = fromXml(v);
    xmlFree(v);
    return s;
}

// Finds markup written unescaped into an element, which text and atomText then keep as markup.
bool hasElementChild(const xmlNode* n)
{
    for (const xmlNode* c = n->children; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE)
            return true;
    return false;
}

QString innerMarkup(xmlDoc* doc, const xmlNode* n);

// The text of an element, entities decoded, CDATA included. The document was
// parsed with entities substituted, so no reference is expanded here again.
// Markup written into the element unescaped is kept as markup.
QString text(const xmlNode* n)
{
    // xmlNodeGetContent would drop child tags and keep only their text, so elements with children
    // are dumped as markup instead.
    if (hasElementChild(n))
        return innerMarkup(n->doc, n).trimmed();
    // Joins every text and CDATA descendant; unlike the markup branch, the result is not trimmed.
    xmlChar* v = xmlNodeGetContent(n);
    QString s = fromXml(v);
    xmlFree(v);
    return s;
}

// The element's children written out as markup (xhtml content).
QString innerMarkup(xmlDoc* doc, const xmlNode* n)
{
    // Writes each child in order, text nodes included, at level 0 with no formatting, so the
    // source whitespace is kept.
    xmlBufferPtr buf = xmlBufferCreate();
    for (xmlNode* c = n->children; c; c = c->next)
        xmlNodeDump(buf, doc, c, 0, 0);
    // The length is passed explicitly, so the conversion does not depend on a terminating zero.
    QString s = QString::fromUtf8(reinterpret_cast<const char*>(xmlBufferContent(buf)),
                                  xmlBufferLength(buf));
    xmlBufferFree(buf);
    return s;
}

// Text content of an Atom text construct: xhtml is kept as markup, base64
// (Atom 0.3, or a binary media type) decoded.
QString atomText(xmlDoc* doc, const xmlNode* n)
{
    // Missing attributes give empty strings; both values are compared after trimming and
    // lower-casing.
    const QString type = attr(n, "type").trimmed().toLower();
    const QString mode = attr(n, "mode").trimmed().toLower();
    // For example, a title of type xhtml holding a div with the children "A <b>b</b>" yields
    // exactly that markup.
    if (type == QLatin1String("xhtml")) {
        // The content is one xhtml div whose children are the text.
        for (xmlNode* c = n->children; c; c = c->next)
            if (isElement(c, "div"))
                return innerMarkup(doc, c).trimmed();
        // With no div wrapper, the element's own children are kept.
        return innerMarkup(doc, n).trimmed();
    }
    // Empty, text, html, any text/ type, or any type containing "xml" (such as
    // application/atom+xml) counts as textual; "image/png" does not.
    const bool textual = type.isEmpty() || type == QLatin1String("text") ||
                         type == QLatin1String("html") || type.startsWith(QLatin1String("text/")) ||
                         type.contains(QLatin1String("xml"));
    // For example, type="application/octet-stream" with the content "SGVsbG8=" decodes to "Hello";
    // the decoded bytes are read as UTF-8.
    if (mode == QLatin1String("base64") || (!textual && !hasElementChild(n))) {
        xmlChar* v = xmlNodeGetContent(n);
        const QByteArray raw = QByteArray(v ? reinterpret_cast<const char*>(v) : "");
        xmlFree(v);
        return QString::fromUtf8(QByteArray::fromBase64(raw.trimmed()));
    }
    // Markup is kept when mode is xml or when child elements sit inline.
    if (mode == QLatin1String("xml") || hasElementChild(n))
        return innerMarkup(doc, n).trimmed();
    return text(n);
}

// Resolves a relative href against the xml:base of the element or its ancestors; with no base
// found, the href is returned unchanged.
QString resolve(const xmlNode* n, const QString& href)
{
    if (href.isEmpty())
        return href;
    xmlChar* base = xmlNodeGetBase(n->doc, n);
    if (!base)
        return href;
    QByteArray h = href.toUtf8();
    xmlChar* full = xmlBuildURI(BAD_CAST h.constData(), base);
    QString s = full ? fromXml(full) : href;
    xmlFree(full);
    xmlFree(base);
    return s;
}

TDateTime readDate(const QString& s, bool& ok)
{
    TDateTime d;
    ok = ParseFeedDate(s.trimmed(), d);
    return d;
}

// The first readable date wins: once hasDate is set, later calls return at once, so the order of
// calls in the readers sets the priority. Blank or unreadable strings leave the item unchanged.
void setDate(TFeedItem& item, const QString& s)
{
    if (item.hasDate || s.trimmed().isEmpty())
        return;
    bool ok = false;
    TDateTime d = readDate(s, ok);
    if (ok) {
        item.date = d;
        item.hasDate = true;
    }
}

// RSS's own elements: no namespace, or the namespaces of RSS 0.90 and 1.0.
// A same-named element of an extension module is not the item's field.
bool isRssCore(const QString& ns)
{
    // Substring tests accept these namespace URIs whatever their scheme or trailing slash.
    return ns.isEmpty() || ns.contains(QLatin1String("purl.org/rss/1.0")) ||
           ns.contains(QLatin1String("netscape.com/rdf/simple/0.9")) ||
           ns.contains(QLatin1String("backend.userland.com/rss"));
}

TFeedItem rssItem(xmlDoc* doc, const xmlNode* item)
{
    TFeedItem r;
    // Fallback values are only collected during the scan and applied after it, because a fallback
    // element may come before or after the core one.
    QString pubDate, dcDate, content, xhtmlBody, dcTitle, dcDescription, termsDate;
    bool haveTitle = false, haveLink = false, haveDesc = false, haveGuid = false;
    // Each field takes its first matching child; later duplicates are skipped through the have
    // flags or the emptiness checks.
    for (const xmlNode* c = item->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const QString name = localName(c);
        const QString ns = nsHref(c);
        // Any namespace under the Dublin Core prefix counts, so both its elements and its terms
        // match.
        const bool dc = ns.startsWith(QLatin1String("http://purl.org/dc/"));
        const bool core = isRssCore(ns);
        // The Dublin Core branches come first. A dc:title never reaches the core title branch,
        // because isRssCore is false for its namespace.
        if (dc && name == QLatin1String("title") && dcTitle.isEmpty()) {
            dcTitle = text(c);
        } else if (dc && name == QLatin1String("description") && dcDescription.isEmpty()) {
            dcDescription = text(c);
        } else if (dc &&
                   (name == QLatin1String("modified") || name == QLatin1String("issued") ||
                    name == QLatin1String("created")) &&
                   termsDate.isEmpty()) {
            termsDate = text(c);
        } else if (name == QLatin1String("title") && core && !haveTitle) {
            r.title = text(c);
            haveTitle = true;
        } else if (name == QLatin1String("link") && core && !haveLink) {
            r.link = text(c).trimmed();
            haveLink = true;
        } else if (name == QLatin1String("description") && core && !haveDesc) {
            r.description = text(c);
            haveDesc = true;
        } else if (name == QLatin1String("encoded") && content.isEmpty()) {
            content = text(c);
        } else if (name == QLatin1String("body") && xhtmlBody.isEmpty()) {
            xhtmlBody = innerMarkup(doc, c).trimmed();
        } else if (name == QLatin1String("guid") && core && !haveGuid) {
            r.guid = text(c).trimmed();
            haveGuid = true;
        } else if (name == QLatin1String("category") || (dc && name == QLatin1String("subject"))) {
            const QString t = text(c).trimmed();
            if (!t.isEmpty())
                r.categories << t;
        } else if (name == QLatin1String("pubDate") && pubDate.isEmpty()) {
            pubDate = text(c);
        } else if (dc && name == QLatin1String("date") && dcDate.isEmpty()) {
            dcDate = text(c);
        }
    }
    if (!haveTitle)
        r.title = dcTitle;
    if (!haveDesc)
        r.description = !content.isEmpty()     ? content
                        : !xhtmlBody.isEmpty() ? xhtmlBody
                                               : dcDescription;
    if (!haveGuid) // RSS 1.0 names each item by its rdf:about
        r.guid = attr(item, "about").trimmed();
    // Date priority: pubDate, then dc:date, then the terms dates modified, issued and created,
    // whichever came first.
    setDate(r, pubDate);
    setDate(r, dcDate);
    setDate(r, termsDate);
    return r;
}

TFeedItem atomEntry(xmlDoc* doc, const xmlNode* entry)
{
    TFeedItem r;
    QString published, updated, created, summary, content;
    bool haveTitle = false, haveId = false, haveSummary = false, haveContent = false;
    bool haveLink = false;
    for (const xmlNode* c = entry->children; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE)
            continue;
        const QString name = localName(c);
        const bool dc = nsHref(c).startsWith(QLatin1String("http://purl.org/dc/"));
        // dc:title is excluded here so that it cannot take the Atom title.
        if (name == QLatin1String("title") && !dc && !haveTitle) {
            r.title = atomText(doc, c);
            haveTitle = true;
        } else if (name == QLatin1String("link") && !haveLink) {
            const QString rel = attr(c, "rel");
            if (rel.isEmpty() || rel == QLatin1String("alternate")) {
                r.link = resolve(c, attr(c, "href").trimmed());
                haveLink = true;
            }
        } else if (name == QLatin1String("id") && !haveId) {
            r.guid = text(c).trimmed();
            haveId = true;
        } else if (name == QLatin1String("summary") && !haveSummary) {
            summary = atomText(doc, c);
            haveSummary = true;
        } else if (name == QLatin1String("content") && !haveContent) {
            content = atomText(doc, c);
            haveContent = true;
        } else if (name == QLatin1String("category")) {
            QString t = attr(c, "term").trimmed();
            if (t.isEmpty())
                t = text(c).trimmed();
            if (!t.isEmpty())
                r.categories << t;
        } else if (dc && name == QLatin1String("subject")) {
            const QString t = text(c).trimmed();
            if (!t.isEmpty())
                r.categories << t;
        } else if ((name == QLatin1String("published") || name == QLatin1String("issued")) &&
                   published.isEmpty()) {
            published = text(c);
        } else if ((name == QLatin1String("updated") || name == QLatin1String("modified") ||
                    (dc && name == QLatin1String("date"))) &&
                   updated.isEmpty()) {
            updated = text(c);
        } else if (name == QLatin1String("created") && created.isEmpty()) {
            created = text(c);
        }
    }
    // A summary that is present wins over content, even when the content is longer.
    r.description = haveSummary ? summary : content;
    // Date priority: published or issued, then updated, then created.
    setDate(r, published);
    setDate(r, updated);
    setDate(r, created);
    return r;
}

// Items of RSS: children of the channel, or (RSS 0.90 / 1.0) of the root.
void collectRss(xmlDoc* doc, const xmlNode* parent, QList<TFeedItem>& items, int depth)
{
    // Items sit under channel in RSS 2.0 and directly under the root in RSS 0.90 and 1.0. Only
    // depth 0 descends, and only one level, into a channel.
    for (const xmlNode* c = parent->children; c; c = c->next) {
        if (isElement(c, "item"))
            items << rssItem(doc, c);
        else if (depth == 0 && isElement(c, "channel"))
            collectRss(doc, c, items, 1);
    }
}

} // namespace

TFeedDocument ParseFeed(const QByteArray& data, TDateTime parseTime)
{
    // Must run before parsing, so that the refusing loader is in place before any entity is read.
    initLibxml();
    TFeedDocument result;
    // A fresh context for each call makes the last error belong to this parse only.
    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        result.error = QStringLiteral("out of memory");
        return result;
    }
    xmlSetGenericErrorFunc(nullptr, silentErrors);
    // NOENT substitutes entities while parsing, under libxml2's amplification
    // limits (a billion-laughs document fails fast); the loader above refuses
    // whatever is external. RECOVER keeps the items of slightly broken feeds.
    const int options = XML_PARSE_NOENT | XML_PARSE_NONET | XML_PARSE_RECOVER | XML_PARSE_NOERROR |
                        XML_PARSE_NOWARNING | XML_PARSE_NOCDATA | XML_PARSE_NOBLANKS;
    // No URL and no encoding are given, so libxml2 detects the encoding from the declaration or a
    // byte-order mark, and the document has no base of its own.
    xmlDocPtr doc =
        xmlCtxtReadMemory(ctxt, data.constData(), int(data.size()), nullptr, nullptr, options);
    // Under RECOVER the last error may be one that was recovered from; only an entity loop is
    // treated as fatal.
    const xmlError* err = xmlCtxtGetLastError(ctxt);
    // An entity loop or an amplification attack: refuse the whole document
    // rather than keep what recovery made of it.
    const bool fatalEntity = err && err->code == XML_ERR_ENTITY_LOOP;
    // Recovery may still leave no document or no root element.
    xmlNode* root = doc ? xmlDocGetRootElement(doc) : nullptr;
    if (!root || fatalEntity) {
        // libxml2 messages end in a newline, hence the trim.
        result.error = err && err->message ? QString::fromUtf8(err->message).trimmed()
                                           : QStringLiteral("not an XML document");
        if (doc)
            xmlFreeDoc(doc);
        xmlFreeParserCtxt(ctxt);
        return result;
    }
    const QString rootName = localName(root);
    // Matches by local name: rss is RSS 0.9x or 2.0, RDF is RSS 0.90 or 1.0, and channel is a bare
    // channel.
    if (rootName == QLatin1String("rss") || rootName == QLatin1String("RDF") ||
        rootName == QLatin1String("channel")) {
        // With channel as the root, depth 1 reads only the items directly under it.
        if (rootName == QLatin1String("channel"))
            collectRss(doc, root, result.items, 1);
        else
            collectRss(doc, root, result.items, 0);
        result.ok = true;
    } else if (rootName == QLatin1String("feed")) {
        // Only direct entry children of the feed are read.
        for (const xmlNode* c = root->children; c; c = c->next)
            if (isElement(c, "entry"))
                result.items << atomEntry(doc, c);
        result.ok = true;
    } else {
        // ok stays false, and the item list stays empty.
        result.error = QStringLiteral("not a feed: root element %1").arg(rootName);
    }
    // The date is filled in while hasDate stays false, as the header promises for undated items.
    for (TFeedItem& item : result.items)
        if (!item.hasDate)
            item.date = parseTime;
    // The items hold their own QString data, so the tree can be freed now.
    xmlFreeDoc(doc);
    xmlFreeParserCtxt(ctxt);
    return result;
}

namespace {

// Compares the first three letters, ignoring case, so "September" and "Sept" both give 9. Unknown
// names give 0, which the caller rejects.
int monthOf(const QString& m)
{
    static const char* const names[] = {"jan", "feb", "mar", "apr", "may", "jun",
                                        "jul", "aug", "sep", "oct", "nov", "dec"};
    const QString l = m.left(3).toLower();
    for (int i = 0; i < 12; ++i)
        if (l == QLatin1String(names[i]))
            return i + 1;
    return 0;
}

// Minutes east of UTC for a zone of RFC 822; false when unknown.
bool zoneOffset(const QString& z, int& minutes)
{
    // Names are compared upper-cased, so "Etc/GMT" matches "ETC/GMT".
    static const struct
    {
        const char* name;
        int hours;
    } named[] = {{"GMT", 0},  {"UT", 0},   {"UTC", 0},  {"Z", 0},      {"EST", -5},
                 {"EDT", -4}, {"CST", -6}, {"CDT", -5}, {"MST", -7},   {"MDT", -6},
                 {"PST", -8}, {"PDT", -7}, {"JST", 9},  {"ETC/GMT", 0}};
    // A date without a zone is read as UTC.
    if (z.isEmpty()) {
        minutes = 0;
        return true;
    }
    // "+0900" gives 9*60 = 540. "-05:30" loses its colon to become "0530", giving 5*60+30 = 330
    // and then -330. "+09" gives 540. A digit count other than 2 or 4 is refused.
    if ((z[0] == QLatin1Char('+') || z[0] == QLatin1Char('-'))) {
        QString d = z.mid(1);
        d.remove(QLatin1Char(':'));
        bool ok = false;
        const int v = d.toInt(&ok);
        if (!ok || (d.size() != 4 && d.size() != 2))
            return false;
        const int mins = d.size() == 4 ? (v / 100) * 60 + v % 100 : v * 60;
        minutes = z[0] == QLatin1Char('-') ? -mins : mins;
        return true;
    }
    // For example, "est" gives -5*60 = -300.
    const QString u = z.toUpper();
    for (const auto& n : named)
        if (u == QLatin1String(n.name)) {
            minutes = n.hours * 60;
            return true;
        }
    return false;
}

// Impossible dates such as 31 February or hour 25 fail. Subtracting the offset gives UTC: 10:00 at
// +0900 becomes 01:00 UTC, which is then turned into the system's local time.
bool toLocal(int y, int mo, int d, int h, int mi, int s, int msec, int offsetMinutes,
             TDateTime& result)
{
    const QDate date(y, mo, d);
    const QTime time(h, mi, s, msec);
    if (!date.isValid() || !time.isValid())
        return false;
    QDateTime utc(date, time, Qt::UTC);
    utc = utc.addSecs(-qint64(offsetMinutes) * 60);
    result = TDateTime::fromQDateTime(utc.toLocalTime());
    return true;
}

bool parseRfc822(const QString& text, TDateTime& result)
{
    // Optional weekday and comma, day, month word with an optional dot, a 2- to 4-digit year, an
    // optional HH:MM[:SS] time and an optional zone name or number, for example "Tue, 10 Jun 2003
    // 04:00:00 GMT".
    static const QRegularExpression re(QStringLiteral(
        "^(?:[A-Za-z]+,?\\s*)?(\\d{1,2})\\s+([A-Za-z]+)\\.?\\s+(\\d{2,4})"
        "(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?\\s*([A-Za-z/]+|[+-]\\d{2}:?\\d{2})?"
        "\\s*$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    const int month = monthOf(m.captured(2));
    if (!month)
        return false;
    // Two-digit years pivot at 50: "03" becomes 2003 and "97" becomes 1997. The pattern accepts a
    // three-digit year, and it is refused here.
    int year = m.captured(3).toInt();
    if (m.captured(3).size() == 2)
        year += year < 50 ? 2000 : 1900;
    else if (m.captured(3).size() != 4)
        return false;
    int offset = 0;
    if (!zoneOffset(m.captured(7), offset))
        return false;
    // Missing time parts are empty captures, which toInt reads as 0, so a date alone means
    // midnight.
    return toLocal(year, month, m.captured(1).toInt(), m.captured(4).toInt(), m.captured(5).toInt(),
                   m.captured(6).toInt(), 0, offset, result);
}

bool parseW3c(const QString& text, TDateTime& result)
{
    // Year, then optional month, day, time, fraction and zone, each needing the one before it, for
    // example "2003-12-13T18:30:02.25+01:00".
    static const QRegularExpression re(
        QStringLiteral("^(\\d{4})(?:-(\\d{2})(?:-(\\d{2})(?:[Tt ](\\d{2}):(\\d{2})"
                       "(?::(\\d{2})(?:[.,](\\d+))?)?\\s*([Zz]|[+-]\\d{2}(?::?\\d{2})?)?)?)?)?$"));
    const auto m = re.match(text);
    if (!m.hasMatch())
        return false;
    int offset = 0;
    if (!zoneOffset(m.captured(8), offset))
        return false;
    // Missing parts default to 1, so "2003" reads as 1 January 2003 00:00 UTC.
    const int month = m.captured(2).isEmpty() ? 1 : m.captured(2).toInt();
    const int day = m.captured(3).isEmpty() ? 1 : m.captured(3).toInt();
    // Keeps up to three fraction digits, padded on the right: ".25" becomes "250", giving 250 ms,
    // and ".123456" gives 123 ms.
    const int msec = m.captured(7).isEmpty()
                         ? 0
                         : m.captured(7).left(3).leftJustified(3, QLatin1Char('0')).toInt();
    return toLocal(m.captured(1).toInt(), month, day, m.captured(4).toInt(), m.captured(5).toInt(),
                   m.captured(6).toInt(), msec, offset, result);
}

} // namespace

bool ParseFeedDate(const QString& text, TDateTime& result)
{
    // simplified collapses runs of whitespace, so the patterns see single spaces. The W3C form
    // needs four leading digits and RFC 822 at most two, so at most one of the two patterns can
    // match.
    const QString t = text.simplified();
    if (t.isEmpty())
        return false;
    return parseW3c(t, result) || parseRfc822(t, result);
}
