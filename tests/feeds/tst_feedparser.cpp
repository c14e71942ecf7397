/*
 * Checks the feed parser against a public corpus and against hand-written documents. ParseFeed
 * turns raw bytes plus a fallback time into a TFeedDocument with an ok flag, an error text and
 * items. Every test here feeds it bytes and compares item fields, with dates compared as
 * local-time text through fmt. The corpus tests skip themselves when the corpus directory is
 * absent; the others carry their input inline. ParseFeedDate is tested on its own for the date
 * forms, and the expected local times assume the Asia/Tokyo zone, nine hours ahead of UTC.
 */
#include "feeds/FeedFilters.h"
#include "feeds/FeedParser.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QString corpusDir()
{
    // The value comes from a compile-time definition, so the build fixes the corpus location, not
    // the working directory.
    return QStringLiteral(KWIL_FEED_CORPUS);
}

TDateTime parseTime()
{
    // A fixed time far from any corpus date, so an item that fell back to it is easy to tell from
    // one whose own date was parsed; formats and undatedItemGetsParseTime compare item.date to it
    // directly.
    return TDateTime::fromDate(2030, 1, 2, 3, 4, 5);
}

QString fmt(TDateTime t)
{
    // Comparing through this text to the second drops anything finer, so a date such as
    // 10:14:55.25 matches "10:14:55".
    return t.format(QStringLiteral("yyyy-mm-dd hh:nn:ss"));
}

// Python string literal of an Expect line: 'x', "x" or u'x', with the few
// escapes those files use.
QString pyString(QString lit)
{
    // Worked example: u'a\nb' loses the u here and its quotes on the next line, and the loop then
    // turns the two characters backslash and n into one newline, giving a, newline, b.
    if (lit.startsWith(QLatin1Char('u')))
        lit.remove(0, 1);
    // Assumes one quote character at each end, which the Expect regexes guarantee because they
    // capture only quoted text.
    lit = lit.mid(1, lit.size() - 2);
    QString out;
    for (qsizetype i = 0; i < lit.size(); ++i) {
        // A backslash that is the last character has no escape letter after it, so the else branch
        // copies it as it is.
        if (lit[i] == QLatin1Char('\\') && i + 1 < lit.size()) {
            const QChar e = lit[++i];
            if (e == QLatin1Char('n'))
                out += QLatin1Char('\n');
            else if (e == QLatin1Char('u') && i + 4 < lit.size()) {
                out += QChar(lit.mid(i + 1, 4).toUShort(nullptr, 16));
                i += 4;
            } else if (e == QLatin1Char('x') && i + 2 < lit.size()) {
                out += QChar(lit.mid(i + 1, 2).toUShort(nullptr, 16));
                i += 2;
            } else
                out += e;
        } else {
            out += lit[i];
        }
    }
    return out;
}

} // namespace

class TestFeedParser : public QObject
{
    Q_OBJECT
private slots:
    void corpusNeverFails();
    void corpusExpectations_data();
    void corpusExpectations();
    void formats_data();
    void formats();
    void encodings_data();
    void encodings();
    void atomRules();
    void noItemsIsNotAnError();
    void notAFeed_data();
    void notAFeed();
    void billionLaughsRefusedFast();
    void externalEntitiesNeverLoaded();
    void dates_data();
    void dates();
    void undatedItemGetsParseTime();
};

// Every document of the corpus, parsed twice: nothing crashes, nothing takes
// long. Run under the sanitizer build this also shows leaks.
void TestFeedParser::corpusNeverFails()
{
    if (!QDir(corpusDir()).exists())
        QSKIP("the public feed corpus is not here");
    int files = 0, parsed = 0;
    // Walks all subdirectories and takes only .xml files.
    QDirIterator it(corpusDir(), {QStringLiteral("*.xml")}, QDir::Files,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile f(it.next());
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray data = f.readAll();
        QElapsedTimer t;
        t.start();
        // Parsing the same bytes twice must give the same ok flag and item count, which catches
        // results that vary between runs; the timer spans both parses, so together they get 2000
        // ms.
        const TFeedDocument a = ParseFeed(data, parseTime());
        const TFeedDocument b = ParseFeed(data, parseTime());
        QVERIFY2(t.elapsed() < 2000, qPrintable(f.fileName()));
        QCOMPARE(a.ok, b.ok);
        QCOMPARE(a.items.size(), b.items.size());
        // A failed parse must always carry a message, never an empty error.
        if (!a.ok)
            QVERIFY2(!a.error.isEmpty(), qPrintable(f.fileName()));
        ++files;
        parsed += a.ok;
    }
    // Both floors make the test fail when the corpus is present but few of its files are found or
    // parse.
    QVERIFY(files >= 300);
    QVERIFY(parsed >= 300);
}

void TestFeedParser::corpusExpectations_data()
{
    QTest::addColumn<QString>("file");
    // Each entry is a path under the corpus directory and also its row name; each file has an
    // Expect line in one of the three forms corpusExpectations understands.
    const char* const files[] = {
        "current/tests/encoding/euc-kr-attribute.xml",
        "current/tests/encoding/euc-kr-item.xml",
        "current/tests/wellformed/atom/entry_created_parsed.xml",
        "current/tests/wellformed/atom/entry_id.xml",
        "current/tests/wellformed/atom/entry_id_map_guid.xml",
        "current/tests/wellformed/atom/entry_issued_parsed.xml",
        "current/tests/wellformed/atom/entry_link_alternate_map_link.xml",
        "current/tests/wellformed/atom/entry_link_alternate_map_link_2.xml",
        "current/tests/wellformed/atom/entry_modified_map_updated_parsed.xml",
        "current/tests/wellformed/atom/entry_published_parsed.xml",
        "current/tests/wellformed/atom/entry_summary.xml",
        "current/tests/wellformed/atom/entry_summary_base64.xml",
        "current/tests/wellformed/atom/entry_summary_escaped_markup.xml",
        "current/tests/wellformed/atom/entry_summary_naked_markup.xml",
        "current/tests/wellformed/atom/entry_summary_text_plain.xml",
        "current/tests/wellformed/atom/entry_title.xml",
        "current/tests/wellformed/atom/entry_title_base64.xml",
        "current/tests/wellformed/atom/entry_title_escaped_markup.xml",
        "current/tests/wellformed/atom/entry_title_naked_markup.xml",
        "current/tests/wellformed/atom/entry_title_text_plain.xml",
        "current/tests/wellformed/atom/entry_title_text_plain_brackets.xml",
        "current/tests/wellformed/atom/entry_updated_parsed.xml",
        "current/tests/wellformed/atom10/entry_category_term.xml",
        "current/tests/wellformed/atom10/entry_category_term_non_ascii.xml",
        "current/tests/wellformed/atom10/entry_content_and_summary.xml",
        "current/tests/wellformed/atom10/entry_id.xml",
        "current/tests/wellformed/atom10/entry_id_map_guid.xml",
        "current/tests/wellformed/atom10/entry_id_no_normalization_1.xml",
        "current/tests/wellformed/atom10/entry_id_no_normalization_2.xml",
        "current/tests/wellformed/atom10/entry_id_with_attributes.xml",
        "current/tests/wellformed/atom10/entry_link_alternate_map_link.xml",
        "current/tests/wellformed/atom10/entry_link_alternate_map_link_2.xml",
        "current/tests/wellformed/atom10/entry_link_alternate_map_link_3.xml",
        "current/tests/wellformed/atom10/entry_summary.xml",
        "current/tests/wellformed/atom10/entry_title.xml",
        "current/tests/wellformed/atom10/entry_title_base64.xml",
        "current/tests/wellformed/atom10/entry_title_escaped_markup.xml",
        "current/tests/wellformed/rdf/rdf_item_link.xml",
        "current/tests/wellformed/rdf/rdf_item_rdf_about.xml",
        "current/tests/wellformed/rss/entity_in_doctype.xml",
        "current/tests/wellformed/rss/item_category_multiple_2.xml",
        "current/tests/wellformed/rss/item_dc_date_parsed.xml",
        "current/tests/wellformed/rss/item_dc_subject_2.xml",
        "current/tests/wellformed/rss/item_dc_subject_multiple.xml",
        "current/tests/wellformed/rss/item_dcterms_created_parsed.xml",
        "current/tests/wellformed/rss/item_dcterms_issued_parsed.xml",
        "current/tests/wellformed/rss/item_dcterms_modified_parsed.xml",
        "current/tests/wellformed/rss/item_guid_conflict_link.xml",
        "current/tests/wellformed/rss/item_guid_isPermaLink_conflict_link.xml",
        "current/tests/wellformed/rss/item_guid_not_permalink_conflict_link.xml",
    };
    for (const char* f : files)
        QTest::newRow(f) << QString::fromLatin1(f);
}

// The exact values another parser found in these documents, as each file's
// Expect line states them (dates there are in UTC).
void TestFeedParser::corpusExpectations()
{
    if (!QDir(corpusDir()).exists())
        QSKIP("the public feed corpus is not here");
    QFETCH(QString, file);
    QFile f(corpusDir() + QLatin1Char('/') + file);
    QVERIFY(f.open(QIODevice::ReadOnly));
    const QByteArray data = f.readAll();
    // The bytes are read as Latin-1 only to find the Expect line: each byte maps to one character,
    // so the search works whatever encoding the document declares, while the parser still gets the
    // raw bytes.
    const QString raw = QString::fromLatin1(data);
    static const QRegularExpression expectLine(QStringLiteral("Expect:\\s*(.*)"));
    // The first Expect match wins and takes the rest of that line; an empty capture means the file
    // has no usable expectation.
    const QString expect = expectLine.match(raw).captured(1).trimmed();
    QVERIFY(!expect.isEmpty());
    const TFeedDocument doc = ParseFeed(data, parseTime());
    QVERIFY2(doc.ok, qPrintable(doc.error));

    // Matches one field check such as entries[0]['title'] == u'x'; the value may be in single or
    // double quotes but cannot contain its own quote character.
    static const QRegularExpression field(QStringLiteral(
        "^not bozo and entries\\[(\\d+)\\]\\['(\\w+)'\\] == (u?'[^']*'|u?\"[^\"]*\")$"));
    // A tag check compares entries[i]['tags'][j]['term'] with the j-th category of item i.
    static const QRegularExpression tag(QStringLiteral(
        "^not bozo and entries\\[(\\d+)\\]\\['tags'\\]\\[(\\d+)\\]\\['term'\\] == (u?'[^']*')$"));
    // Any *_parsed key is taken as the item's one date, whichever element it came from; the tuple
    // starts with year, month, day, hour, minute and second, and later fields are ignored.
    static const QRegularExpression date(
        QStringLiteral("^not bozo and entries\\[(\\d+)\\]\\['\\w+_parsed'\\] == \\(([^)]*)\\)$"));
    if (auto m = field.match(expect); m.hasMatch()) {
        const int i = m.captured(1).toInt();
        QVERIFY(i < doc.items.size());
        const TFeedItem& item = doc.items[i];
        const QString name = m.captured(2);
        const QString want = pyString(m.captured(3));
        // The Expect field names are mapped onto TFeedItem: summary and description both mean
        // description, and id and guid both mean guid.
        if (name == QLatin1String("title"))
            QCOMPARE(item.title, want);
        else if (name == QLatin1String("link"))
            QCOMPARE(item.link, want);
        else if (name == QLatin1String("description") || name == QLatin1String("summary"))
            QCOMPARE(item.description, want);
        else if (name == QLatin1String("id") || name == QLatin1String("guid"))
            QCOMPARE(item.guid, want);
        else
            QFAIL(qPrintable(QStringLiteral("unknown field ") + name));
    } else if (auto m = tag.match(expect); m.hasMatch()) {
        const int i = m.captured(1).toInt(), j = m.captured(2).toInt();
        QVERIFY(i < doc.items.size());
        QVERIFY(j < doc.items[i].categories.size());
        QCOMPARE(doc.items[i].categories[j], pyString(m.captured(3)));
    } else if (auto m = date.match(expect); m.hasMatch()) {
        const int i = m.captured(1).toInt();
        QVERIFY(i < doc.items.size());
        const QStringList t = m.captured(2).split(QLatin1Char(','));
        // The tuple is in UTC, so it is built as a UTC time and moved to local time before being
        // compared with the parser's local result.
        const QDateTime utc(
            QDate(t[0].trimmed().toInt(), t[1].trimmed().toInt(), t[2].trimmed().toInt()),
            QTime(t[3].trimmed().toInt(), t[4].trimmed().toInt(), t[5].trimmed().toInt()), Qt::UTC);
        QVERIFY(doc.items[i].hasDate);
        QCOMPARE(fmt(doc.items[i].date), fmt(TDateTime::fromQDateTime(utc.toLocalTime())));
    } else {
        QFAIL(qPrintable(QStringLiteral("unexpected Expect line: ") + expect));
    }
}

void TestFeedParser::formats_data()
{
    QTest::addColumn<QByteArray>("doc");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("link");
    QTest::addColumn<QString>("description");
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("date");
    // pubDate 04:00 GMT is 13:00 in Tokyo; the link's surrounding spaces must be trimmed, the
    // entity decoded and the CDATA kept as markup.
    QTest::newRow("rss 2.0")
        << QByteArray(
               "<rss version=\"2.0\"><channel><title>c</title><item><title>T &amp; U</title>"
               "<link> http://e.x/1 </link><description><![CDATA[<b>D</b>]]></description>"
               "<guid isPermaLink=\"false\">g1</guid><category>A</category><category>B</category>"
               "<pubDate>Tue, 10 Jun 2003 04:00:00 GMT</pubDate></item></channel></rss>")
        << "T & U"
        << "http://e.x/1"
        << "<b>D</b>"
        << "g1" << QStringList{"A", "B"} << "2003-06-10 13:00:00";
    // With no guid, categories or date, those fields come back empty and the date falls back to
    // parseTime, which formats checks when the date column is empty.
    QTest::newRow("rss 0.91")
        << QByteArray(
               "<?xml version=\"1.0\"?><rss version=\"0.91\"><channel><item><title>t</title>"
               "<link>http://e.x/2</link><description>d</description></item></channel></rss>")
        << "t"
        << "http://e.x/2"
        << "d"
        << "" << QStringList{} << "";
    // In RSS 1.0 the item's rdf:about becomes the guid and dc:subject a category; dc:date
    // 04:00+09:00 is already Tokyo time, so it shows unchanged.
    QTest::newRow("rss 1.0 rdf")
        << QByteArray(
               "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
               "xmlns=\"http://purl.org/rss/1.0/\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">"
               "<channel rdf:about=\"http://e.x/\"><title>c</title></channel>"
               "<item rdf:about=\"http://e.x/3\"><title>t3</title><link>http://e.x/3</link>"
               "<description>d3</description><dc:subject>S</dc:subject>"
               "<dc:date>2003-06-10T04:00:00+09:00</dc:date></item></rdf:RDF>")
        << "t3"
        << "http://e.x/3"
        << "d3"
        << "http://e.x/3" << QStringList{"S"} << "2003-06-10 04:00:00";
    // An RSS 0.90 item with only a title and a link gives an empty description and guid.
    QTest::newRow("rss 0.90")
        << QByteArray("<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
                      "xmlns=\"http://my.netscape.com/rdf/simple/0.9/\"><channel><title>c</title></"
                      "channel>"
                      "<item><title>t9</title><link>http://e.x/9</link></item></rdf:RDF>")
        << "t9"
        << "http://e.x/9"
        << ""
        << "" << QStringList{} << "";
    QTest::newRow("atom 1.0")
        << QByteArray(
               "<feed xmlns=\"http://www.w3.org/2005/Atom\" xml:base=\"http://e.x/base/\">"
               "<entry><title type=\"html\">&lt;i&gt;A&lt;/i&gt;</title>"
               "<link rel=\"enclosure\" href=\"a.mp3\"/><link href=\"e/1\"/>"
               "<link rel=\"alternate\" href=\"e/2\"/><id>urn:a:1</id>"
               "<updated>2003-12-13T18:30:02Z</updated><published>2003-12-13T08:29:29-04:00</"
               "published>"
               "<summary>S</summary><content>C</content><category term=\"k\"/></entry></feed>")
        << "<i>A</i>"
        << "http://e.x/base/e/1"
        << "S"
        << "urn:a:1" << QStringList{"k"} << "2003-12-13 21:29:29";
    // Atom 0.3 takes issued over modified: 08:29:29Z is 17:29:29 local. The escaped-mode content
    // is unescaped into markup and becomes the description, since there is no summary.
    QTest::newRow("atom 0.3")
        << QByteArray(
               "<feed version=\"0.3\" xmlns=\"http://purl.org/atom/ns#\"><entry><title>t</title>"
               "<link rel=\"alternate\" type=\"text/html\" href=\"http://e.x/03\"/><id>i</id>"
               "<issued>2003-12-13T08:29:29Z</issued><modified>2004-01-01T00:00:00Z</modified>"
               "<content type=\"text/html\" "
               "mode=\"escaped\">&lt;p&gt;x&lt;/p&gt;</content></entry></feed>")
        << "t"
        << "http://e.x/03"
        << "<p>x</p>"
        << "i" << QStringList{} << "2003-12-13 17:29:29";
}

void TestFeedParser::formats()
{
    QFETCH(QByteArray, doc);
    const TFeedDocument d = ParseFeed(doc, parseTime());
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.items.size(), 1);
    const TFeedItem& item = d.items[0];
    QTEST(item.title, "title");
    QTEST(item.link, "link");
    QTEST(item.description, "description");
    QTEST(item.guid, "guid");
    QTEST(item.categories, "categories");
    QFETCH(QString, date);
    // An empty expected date means the item had none, so hasDate must be false and the date must
    // equal the parse time.
    if (date.isEmpty()) {
        QVERIFY(!item.hasDate);
        QCOMPARE(item.date, parseTime());
    } else {
        QVERIFY(item.hasDate);
        QCOMPARE(fmt(item.date), date);
    }
}

void TestFeedParser::encodings_data()
{
    QTest::addColumn<QByteArray>("doc");
    // Every row except iso-8859-1 carries this title in a different byte form; encodings picks the
    // text to expect by the row name.
    const QString title = QString::fromUtf8("日本語のタイトル");
    const QString latin = QString::fromUtf8("Café crème");
    auto rss = [](const QByteArray& decl, const QByteArray& body) {
        return decl + "<rss version=\"2.0\"><channel><item><title>" + body +
               "</title></item></channel></rss>";
    };
    // The encoder is chosen by codec name; the parser must honour the matching encoding attribute
    // in the row's declaration to read the bytes back.
    auto encode = [](const char* codec, const QString& s) {
        QStringEncoder e(codec);
        return QByteArray(e.encode(s));
    };
    QTest::newRow("shift_jis") << rss("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>",
                                      encode("Shift_JIS", title));
    QTest::newRow("euc-jp") << rss("<?xml version=\"1.0\" encoding=\"EUC-JP\"?>",
                                   encode("EUC-JP", title));
    // The byte-order mark alone announces UTF-8, and there is no XML declaration.
    QTest::newRow("utf-8 bom") << QByteArray("\xEF\xBB\xBF") + rss("", title.toUtf8());
    // Both UTF-16 rows share this text, which declares UTF-16 without a byte order, so only the
    // mark in front tells little-endian from big-endian.
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") +
                        QString::fromUtf8(rss("", title.toUtf8()));
    QByteArray le("\xFF\xFE", 2);
    // Copies the QString's UTF-16 code units straight into bytes after the FF FE mark.
    le += QByteArray(reinterpret_cast<const char*>(doc.utf16()), doc.size() * 2);
    QTest::newRow("utf-16le bom") << le;
    // WriteBom makes the encoder put the big-endian mark first.
    QStringEncoder be(QStringEncoder::Utf16BE, QStringEncoder::Flag::WriteBom);
    QTest::newRow("utf-16be bom") << QByteArray(be.encode(doc));
    QTest::newRow("iso-8859-1") << rss("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>",
                                       latin.toLatin1());
}

void TestFeedParser::encodings()
{
    QFETCH(QByteArray, doc);
    const TFeedDocument d = ParseFeed(doc, parseTime());
    QVERIFY2(d.ok, qPrintable(d.error));
    QCOMPARE(d.items.size(), 1);
    // Only the iso-8859-1 row carries the Latin text, so the row name decides which title is
    // expected.
    const QString want = QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("iso-8859-1")
                             ? QString::fromUtf8("Café crème")
                             : QString::fromUtf8("日本語のタイトル");
    QCOMPARE(d.items[0].title, want);
}

void TestFeedParser::atomRules()
{
    // Only an alternate or rel-less link counts; xhtml content is markup;
    // without summary the content is the description; without published,
    // updated is the date.
    const TFeedDocument d =
        ParseFeed("<feed xmlns=\"http://www.w3.org/2005/Atom\"><entry xml:base=\"http://h.x/dir/\">"
                  "<link rel=\"self\" href=\"self\"/><link rel=\"alternate\" href=\"../alt\"/>"
                  "<id>tag:x</id><updated>2010-01-01T00:00:00.250+09:00</updated>"
                  "<content type=\"xhtml\"><div xmlns=\"http://www.w3.org/1999/xhtml\"><p>a "
                  "<b>b</b></p></div>"
                  "</content></entry><entry><id>2</id></entry></feed>",
                  parseTime());
    QVERIFY(d.ok);
    QCOMPARE(d.items.size(), 2);
    QCOMPARE(d.items[0].link, QStringLiteral("http://h.x/alt"));
    QCOMPARE(d.items[0].guid, QStringLiteral("tag:x"));
    QCOMPARE(d.items[0].description, QStringLiteral("<p>a <b>b</b></p>"));
    // 00:00:00.250 at +09:00 is already Tokyo time, so the date reads midnight once the fraction
    // is dropped.
    QCOMPARE(fmt(d.items[0].date), QStringLiteral("2010-01-01 00:00:00"));
    QCOMPARE(d.items[1].link, QString());
    // The second entry has no link, and ItemKey then yields its id.
    QCOMPARE(ItemKey(d.items[1]), QStringLiteral("2"));
}

void TestFeedParser::noItemsIsNotAnError()
{
    // A channel or feed that has a title but no items must parse as ok with zero items, unlike the
    // documents in notAFeed.
    for (const char* doc :
         {"<rss version=\"2.0\"><channel><title>x</title></channel></rss>",
          "<feed xmlns=\"http://www.w3.org/2005/Atom\"><title>x</title></feed>"}) {
        const TFeedDocument d = ParseFeed(doc, parseTime());
        QVERIFY2(d.ok, doc);
        QCOMPARE(d.items.size(), 0);
    }
}

void TestFeedParser::notAFeed_data()
{
    QTest::addColumn<QByteArray>("doc");
    // The rows cover no bytes at all, well-formed XML that is not a feed, text that is not XML,
    // and binary data with embedded NUL bytes, hence the explicit length.
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("html") << QByteArray("<html><body><p>hi</p></body></html>");
    QTest::newRow("plain text") << QByteArray("this is not xml at all");
    QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0", 11);
}

void TestFeedParser::notAFeed()
{
    QFETCH(QByteArray, doc);
    const TFeedDocument d = ParseFeed(doc, parseTime());
    // Each row must fail with a message and no items.
    QVERIFY(!d.ok);
    QVERIFY(!d.error.isEmpty());
    QCOMPARE(d.items.size(), 0);
}

void TestFeedParser::billionLaughsRefusedFast()
{
    // Entity l0 is three characters and each level repeats the one below ten times, so l10 would
    // expand to 3 × 10^10 characters.
    QByteArray doc = "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY l0 \"lol\">";
    for (int i = 1; i <= 10; ++i)
        doc +=
            QStringLiteral("<!ENTITY l%1 \"&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;&l%2;\">")
                .arg(i)
                .arg(i - 1)
                .toLatin1();
    doc += "]><rss version=\"2.0\"><channel><item><title>&l10;</title></item></channel></rss>";
    QElapsedTimer t;
    t.start();
    const TFeedDocument d = ParseFeed(doc, parseTime());
    // Whatever the parser does with the entities, it must return within two seconds.
    QVERIFY(t.elapsed() < 2000);
    // Either refused, or at least nothing near 10^10 characters was built.
    if (d.ok)
        for (const TFeedItem& item : d.items)
            QVERIFY(item.title.size() < 1000000);
    // The final check requires the document to be refused.
    QVERIFY(!d.ok);
}

void TestFeedParser::externalEntitiesNeverLoaded()
{
    // The file holds a marker string in a temporary directory that is removed together with dir;
    // its file URL is what each document tries to pull in.
    QTemporaryDir dir;
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    QVERIFY(secret.open(QIODevice::WriteOnly));
    secret.write("TOPSECRET");
    secret.close();
    const QByteArray url = QUrl::fromLocalFile(secret.fileName()).toEncoded();
    // Three ways to reach an outside resource: a general entity used in the title, an external DTD
    // subset, and a parameter entity expanded inside the internal subset.
    const QByteArray docs[] = {
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY s SYSTEM \"" + url +
            "\">]>"
            "<rss version=\"2.0\"><channel><item><title>a&s;b</title></item></channel></rss>",
        "<?xml version=\"1.0\"?><!DOCTYPE rss SYSTEM \"" + url +
            "\">"
            "<rss version=\"2.0\"><channel><item><title>ab</title></item></channel></rss>",
        "<?xml version=\"1.0\"?><!DOCTYPE rss [<!ENTITY % p SYSTEM \"" + url +
            "\"> %p;]>"
            "<rss version=\"2.0\"><channel><item><title>ab</title></item></channel></rss>",
    };
    for (const QByteArray& doc : docs) {
        // Whether each document parses is not checked; only that no title carries the marker.
        const TFeedDocument d = ParseFeed(doc, parseTime());
        for (const TFeedItem& item : d.items)
            QVERIFY2(!item.title.contains(QLatin1String("TOPSECRET")), qPrintable(item.title));
    }
}

void TestFeedParser::dates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("local"); // TZ is Asia/Tokyo in the tests
    // Worked example: 04:00 GMT plus nine hours is 13:00 in Tokyo.
    QTest::newRow("rfc822 gmt") << "Tue, 10 Jun 2003 04:00:00 GMT"
                                << "2003-06-10 13:00:00";
    QTest::newRow("rfc822 no weekday") << "10 Jun 2003 04:00:00 +0000"
                                       << "2003-06-10 13:00:00";
    // Two-digit years 03 and 99 map to 2003 and 1999, and missing seconds read as zero.
    QTest::newRow("rfc822 two-digit year") << "Tue, 10 Jun 03 04:00 GMT"
                                           << "2003-06-10 13:00:00";
    QTest::newRow("rfc822 two-digit year 99") << "Thu, 01 Jul 99 00:00:00 UT"
                                              << "1999-07-01 09:00:00";
    // EST is UTC−5, so 10:00 becomes 15:00 UTC and 00:00 the next day in Tokyo; CDT has the same
    // offset and gives the same result.
    QTest::newRow("rfc822 EST") << "Wed, 31 Dec 2003 10:00:00 EST"
                                << "2004-01-01 00:00:00";
    QTest::newRow("rfc822 EDT") << "Wed, 01 Jul 2009 10:00:00 EDT"
                                << "2009-07-01 23:00:00";
    QTest::newRow("rfc822 CST") << "Wed, 31 Dec 2003 10:00:00 CST"
                                << "2004-01-01 01:00:00";
    QTest::newRow("rfc822 CDT") << "Wed, 31 Dec 2003 10:00:00 CDT"
                                << "2004-01-01 00:00:00";
    QTest::newRow("rfc822 MST") << "Wed, 31 Dec 2003 10:00:00 MST"
                                << "2004-01-01 02:00:00";
    QTest::newRow("rfc822 MDT") << "Wed, 31 Dec 2003 10:00:00 MDT"
                                << "2004-01-01 01:00:00";
    QTest::newRow("rfc822 PST") << "Wed, 31 Dec 2003 10:00:00 PST"
                                << "2004-01-01 03:00:00";
    QTest::newRow("rfc822 PDT") << "Wed, 31 Dec 2003 10:00:00 PDT"
                                << "2004-01-01 02:00:00";
    QTest::newRow("rfc822 JST") << "Wed, 31 Dec 2003 10:00:00 JST"
                                << "2003-12-31 10:00:00";
    // -0530 puts UTC at 15:30, which is 00:30 the next day in Tokyo.
    QTest::newRow("rfc822 numeric") << "Wed, 31 Dec 2003 10:00:00 -0530"
                                    << "2004-01-01 00:30:00";
    QTest::newRow("rfc822 no seconds") << "31 Dec 2003 10:00 +0900"
                                       << "2003-12-31 10:00:00";
    QTest::newRow("w3c Z") << "2003-12-31T10:14:55Z"
                           << "2003-12-31 19:14:55";
    QTest::newRow("w3c offset") << "2003-12-31T10:14:55-08:00"
                                << "2004-01-01 03:14:55";
    // The +09:00 offset matches Tokyo, so the time is unchanged and the fraction is dropped.
    QTest::newRow("w3c fraction") << "2003-12-31T10:14:55.25+09:00"
                                  << "2003-12-31 10:14:55";
    QTest::newRow("w3c minutes only") << "2003-12-31T10:14Z"
                                      << "2003-12-31 19:14:00";
    // A date without a time is read as midnight UTC, which is 09:00 in Tokyo; a year and month
    // alone take the first of the month.
    QTest::newRow("w3c date only") << "2003-12-31"
                                   << "2003-12-31 09:00:00";
    QTest::newRow("w3c year-month") << "2003-12"
                                    << "2003-12-01 09:00:00";
    QTest::newRow("rfc3339 space") << "2003-12-31 10:14:55+00:00"
                                   << "2003-12-31 19:14:55";
    // Rows whose local value is empty must make ParseFeedDate return false: unreadable text, an
    // unknown month or zone name, a day that does not exist, or no text at all.
    QTest::newRow("garbage") << "yesterday"
                             << "";
    QTest::newRow("bad month") << "31 Foo 2003 10:00 GMT"
                               << "";
    QTest::newRow("bad day") << "2003-02-30T00:00:00Z"
                             << "";
    QTest::newRow("unknown zone") << "Wed, 31 Dec 2003 10:00:00 XYZ"
                                  << "";
    QTest::newRow("empty") << ""
                           << "";
}

void TestFeedParser::dates()
{
    QFETCH(QString, text);
    QFETCH(QString, local);
    TDateTime d;
    // d is compared only when the parse succeeds.
    const bool ok = ParseFeedDate(text, d);
    QCOMPARE(ok, !local.isEmpty());
    if (ok)
        QCOMPARE(fmt(d), local);
}

void TestFeedParser::undatedItemGetsParseTime()
{
    // One item has a pubDate that cannot be parsed and the other has none; both must report no
    // date and carry the parse time instead.
    const TFeedDocument d = ParseFeed("<rss version=\"2.0\"><channel><item><title>a</title>"
                                      "<pubDate>not a date</pubDate></item><item><title>b</title>"
                                      "</item></channel></rss>",
                                      parseTime());
    QVERIFY(d.ok);
    QCOMPARE(d.items.size(), 2);
    for (const TFeedItem& item : d.items) {
        QVERIFY(!item.hasDate);
        QCOMPARE(item.date, parseTime());
    }
}

// The GUI-less main is enough, since these tests create no widgets.
QTEST_GUILESS_MAIN(TestFeedParser)
#include "tst_feedparser.moc"
