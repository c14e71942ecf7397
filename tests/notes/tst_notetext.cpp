/*
 * Checks the window-free rules of notes by calling plain functions with table-driven inputs and
 * comparing their results. Each _data slot builds a Qt Test table, and Qt Test runs the slot of
 * the same name once per row, fetching columns by name. Results are checked against exact strings,
 * rects and placement lists. Some slots also check rules that must hold for every row, such as
 * byte limits or totals. The helpers rep and notes only build inputs, and the one fixed "now" and
 * work areas keep every expectation independent of the clock and of real screens.
 */
#include "notes/DesktopSelect.h"
#include "notes/NoteGeometry.h"
#include "notes/NoteText.h"

#include <QTest>

// The rules of a note that need no window: title and memo, the size limit,
// links and link tags, the time label, pointer zones, snapping, bringing a
// lost note back, the note order, the arrangements and the peeled-off list.
class TestNoteText : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test pairs each _data slot with the slot of the same name, so a row added to a table is
    // run by its partner without further wiring.
    void editModeSplit_data();
    void editModeSplit();
    void editModeSplitKeepsAnOversizedBody();
    void fitInsertion_data();
    void fitInsertion();
    void viewBodyLimit();
    void fitSearchResults_data();
    void fitSearchResults();
    void leaveEditSplit_data();
    void leaveEditSplit();
    void sizeMessage();
    void storedLineBreaks();

    void findLinks_data();
    void findLinks();
    void linkTags();
    void noteLinkKey_data();
    void noteLinkKey();
    void openableAddresses_data();
    void openableAddresses();

    void timeLabel_data();
    void timeLabel();

    void hitZones_data();
    void hitZones();
    void resizeByEdges();
    void snap_data();
    void snap();
    void pullBack_data();
    void pullBack();

    void noteOrder_data();
    void noteOrder();
    void cascade_data();
    void cascade();
    void tile_data();
    void tile();
    void hereParams();
    void linkedNotePosition_data();
    void linkedNotePosition();

    void peeledEntries();
};

using Placements = QList<TPlacement>;
using Items = QList<TArrangeItem>;
// Registering these types lets them be table columns and be read back with QFETCH. Items is
// registered as a whole list because it is fetched as one column.
Q_DECLARE_METATYPE(THitZone)
Q_DECLARE_METATYPE(TDateTime)
Q_DECLARE_METATYPE(TPlacement)
Q_DECLARE_METATYPE(TArrangeItem)
Q_DECLARE_METATYPE(TLinkSpan)
Q_DECLARE_METATYPE(Items)
Q_DECLARE_METATYPE(TArrangeParams)

namespace {
// Stored memo text ends every line, the last included, with this pair, so expected memos append it
// after each line.
const QString Crlf = QStringLiteral("\r\n");
// Short form of QString::repeated, used to build long or limit-crossing inputs.
QString rep(const QString& s, int n)
{
    return s.repeated(n);
}
} // namespace

// --- title and memo ------------------------------------------------------------

void TestNoteText::editModeSplit_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("memo");

    // Everything after the first break becomes the memo, one CRLF-terminated line each.
    QTest::newRow("Shopping and milk")
        << QStringLiteral("Shopping\nmilk") << QStringLiteral("Shopping")
        << QStringLiteral("milk") + Crlf;
    // With no text at all, the memo gets no trailing CRLF either.
    QTest::newRow("empty body") << QString() << QString() << QString();
    // The break that closes the title line does not create an empty memo line.
    QTest::newRow("title line only, closed by a break")
        << QStringLiteral("Title\n") << QStringLiteral("Title") << QString();
    QTest::newRow("a lone line break") << QStringLiteral("\n") << QString() << QString();
    // Each x counts one byte, so the first 80 fill the title and the 20 left over become the first
    // memo line, before "second".
    QTest::newRow("100 characters: 80 bytes in the title, the rest starts the memo")
        << rep(QStringLiteral("x"), 100) + QStringLiteral("\nsecond")
        << rep(QStringLiteral("x"), 80)
        << rep(QStringLiteral("x"), 20) + Crlf + QStringLiteral("second") + Crlf;
    // Stored titles count two bytes for a kanji or kana and one for ASCII
    // and half-width katakana: 40 kanji fill the 80 bytes.
    QTest::newRow("kanji first line: 40 in the title")
        << rep(QStringLiteral("漢"), 50) + QStringLiteral("\n本文") << rep(QStringLiteral("漢"), 40)
        << rep(QStringLiteral("漢"), 10) + Crlf + QStringLiteral("本文") + Crlf;
    // "ab" takes 2 bytes and 39 kana take 78, ending exactly at 80; the 40th kana would need bytes
    // 81 and 82 and moves to the memo.
    QTest::newRow("kana ending exactly at byte 80")
        << QStringLiteral("ab") + rep(QStringLiteral("あ"), 40)
        << QStringLiteral("ab") + rep(QStringLiteral("あ"), 39) << QStringLiteral("あ") + Crlf;
    // "a" plus 39 kana reach byte 79; the next kana would occupy bytes 80 and 81, so it is not
    // split but goes whole to the memo.
    QTest::newRow("a kanji straddling byte 80 goes whole to the memo")
        << QStringLiteral("a") + rep(QStringLiteral("あ"), 40)
        << QStringLiteral("a") + rep(QStringLiteral("あ"), 39) << QStringLiteral("あ") + Crlf;
    // At one byte each, exactly 80 of the 85 half-width characters stay.
    QTest::newRow("half-width katakana take one byte each")
        << rep(QStringLiteral("ｱ"), 85) << rep(QStringLiteral("ｱ"), 80)
        << rep(QStringLiteral("ｱ"), 5) + Crlf;
    // Each "a漢" is 3 bytes: 26 pairs make 78, the extra "a" makes 79, and the next kanji would end
    // at 81, so the memo starts with it.
    QTest::newRow("mixed ASCII and kanji")
        << rep(QStringLiteral("a漢"), 30) << rep(QStringLiteral("a漢"), 26) + QStringLiteral("a")
        << QStringLiteral("漢") + rep(QStringLiteral("a漢"), 3) + Crlf;
    // 40 full-width letters at two bytes each make exactly 80; the 41st moves on.
    QTest::newRow("full-width letters take two bytes")
        << rep(QStringLiteral("Ａ"), 41) << rep(QStringLiteral("Ａ"), 40)
        << QStringLiteral("Ａ") + Crlf;
    // The emoji counts two bytes here, so after 79 ASCII bytes it would end at 81 and moves whole,
    // with the following "b", to the memo.
    QTest::newRow("a surrogate pair straddling byte 80")
        << rep(QStringLiteral("a"), 79) + QStringLiteral("😀b") << rep(QStringLiteral("a"), 79)
        << QStringLiteral("😀b") + Crlf;
    // With 78 ASCII bytes the emoji ends exactly at 80 and stays.
    QTest::newRow("a surrogate pair ending at byte 80 stays in the title")
        << rep(QStringLiteral("a"), 78) + QStringLiteral("😀b")
        << rep(QStringLiteral("a"), 78) + QStringLiteral("😀") << QStringLiteral("b") + Crlf;
    QTest::newRow("Japanese title that fits")
        << QStringLiteral("買い物\n牛乳\n卵") << QStringLiteral("買い物")
        << QStringLiteral("牛乳") + Crlf + QStringLiteral("卵") + Crlf;
}

// Beyond the expected strings, every row's title is recounted byte by byte, so a new row can never
// pass with a title over the limit.
void TestNoteText::editModeSplit()
{
    QFETCH(QString, body);
    QFETCH(QString, title);
    QFETCH(QString, memo);
    const TTitleMemo tm = SplitEditBody(body);
    QCOMPARE(tm.title, title);
    QCOMPARE(tm.memo, memo);
    int bytes = 0;
    // toUcs4 yields one code point per surrogate pair, so DoubleByteLength sees the whole
    // character rather than its halves.
    for (const char32_t ucs : tm.title.toUcs4())
        bytes += DoubleByteLength(ucs);
    QVERIFY(bytes <= MaxTitleBytes);
}

// 5000 copies of a 4-character run make 20000 characters, and all of them must reach the memo,
// only gaining the closing CRLF.
void TestNoteText::editModeSplitKeepsAnOversizedBody()
{
    // Over the edit-mode limit, yet saved whole: nothing typed is dropped.
    const QString rest = rep(QStringLiteral("長い本文"), 5000);
    const TTitleMemo tm = SplitEditBody(QStringLiteral("Title\n") + rest);
    QCOMPARE(tm.title, QStringLiteral("Title"));
    QCOMPARE(tm.memo, rest + Crlf);
}

// FitInsertion gets the text to insert, the current length, how many selected units the insertion
// replaces and the limit. It returns how many code units of the insertion to keep.
void TestNoteText::fitInsertion_data()
{
    QTest::addColumn<QString>("insert");
    QTest::addColumn<int>("length");
    QTest::addColumn<int>("replaced");
    QTest::addColumn<int>("keep");

    // Room is the limit minus the length plus the replaced units, so 100 units leave plenty for 3.
    QTest::newRow("room for all") << QStringLiteral("abc") << 100 << 0 << 3;
    QTest::newRow("exactly up to the limit")
        << QStringLiteral("abc") << MaxBodyLength - 3 << 0 << 3;
    // Room 2, so only "ab" of "abcdef" is kept.
    QTest::newRow("cut to what fits") << QStringLiteral("abcdef") << MaxBodyLength - 2 << 0 << 2;
    QTest::newRow("at the limit nothing") << QStringLiteral("a") << MaxBodyLength << 0 << 0;
    // At the limit, replacing a 2-unit selection frees exactly 2 units.
    QTest::newRow("a selection gives way") << QStringLiteral("abc") << MaxBodyLength << 2 << 2;
    // Room 3 would reach into the emoji's second half, so the cut stops after "ab" at 2.
    QTest::newRow("a surrogate pair is not split")
        << QStringLiteral("ab😀c") << MaxBodyLength - 3 << 0 << 2;
    QTest::newRow("a surrogate pair that fits whole")
        << QStringLiteral("ab😀c") << MaxBodyLength - 4 << 0 << 4;
    // A lone pair needs 2 units; with 1 unit free nothing is kept, never half a pair.
    QTest::newRow("no room for a lone pair") << QStringLiteral("😀") << MaxBodyLength - 1 << 0 << 0;
    // Length 5 over the limit minus 3 replaced is still 2 over, so no room: 0, not a negative
    // count.
    QTest::newRow("a text already over the limit takes nothing")
        << QStringLiteral("ab") << MaxBodyLength + 5 << 3 << 0;
    // Replacing 7 turns 5 over into 2 under, leaving room for both units.
    QTest::newRow("over the limit, a larger selection gives way")
        << QStringLiteral("ab") << MaxBodyLength + 5 << 7 << 2;
}

void TestNoteText::fitInsertion()
{
    QFETCH(QString, insert);
    QFETCH(int, length);
    QFETCH(int, replaced);
    QFETCH(int, keep);
    QCOMPARE(FitInsertion(insert, length, replaced, MaxBodyLength), keep);
}

// The limit left for text after the title in view mode is the total limit minus the title length
// and one unit for the joining line break.
void TestNoteText::viewBodyLimit()
{
    // Title, line break and memo together may leave edit mode.
    QCOMPARE(ViewBodyLimit(QString()), MaxBodyLength - 1);
    // Three title characters plus the break take 4 units off the limit.
    QCOMPARE(ViewBodyLimit(QStringLiteral("買い物")), MaxBodyLength - 4);
    const QString title = QStringLiteral("x").repeated(80);
    // The same rule for an 80-unit title: title, break and remaining limit add up to the total.
    QCOMPARE(title.size() + 1 + ViewBodyLimit(title), MaxBodyLength);
}

// FitSearchResults appends one line per result, for a key and a title, and reports the appended
// text and how many lines were added and skipped.
void TestNoteText::fitSearchResults_data()
{
    using Rows = QList<QPair<int32_t, QString>>;
    QTest::addColumn<QString>("body");
    QTest::addColumn<Rows>("rows");
    QTest::addColumn<int>("limit");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("skipped");

    const Rows two{{12, QStringLiteral("牛乳")}, {345, QStringLiteral("会議")}};
    // "fusen:12 \"牛乳\"" is 13 code units, "fusen:345 \"会議\"" 14.
    QTest::newRow("all fit, each on its own line")
        << QStringLiteral("memo") << two << 100
        << QStringLiteral("\nfusen:12 \"牛乳\"\nfusen:345 \"会議\"") << 0;
    // Since the body already ends in a break, no leading break is added before the first line.
    QTest::newRow("a body ending in a break takes the first line directly")
        << QStringLiteral("memo\n") << two << 100
        << QStringLiteral("fusen:12 \"牛乳\"\nfusen:345 \"会議\"") << 0;
    QTest::newRow("the second line would pass the limit")
        << QStringLiteral("memo") << two << 4 + 14 + 14 << QStringLiteral("\nfusen:12 \"牛乳\"")
        << 1;
    // With a limit of 33 both lines fit exactly.
    QTest::newRow("exactly up to the limit")
        << QStringLiteral("memo") << two << 4 + 14 + 15
        << QStringLiteral("\nfusen:12 \"牛乳\"\nfusen:345 \"会議\"") << 0;
    // Room for 10 more units fits neither 14-unit nor 15-unit line, so both are skipped and
    // nothing partial is added.
    QTest::newRow("no line is cut, even with room for part of it")
        << QStringLiteral("memo") << two << 4 + 10 << QString() << 2;
    // An empty body gets no leading break, like a body ending in one.
    QTest::newRow("an empty body") << QString() << Rows{{7, QStringLiteral("a")}} << 100
                                   << QStringLiteral("fusen:7 \"a\"") << 0;
}

void TestNoteText::fitSearchResults()
{
    using Rows = QList<QPair<int32_t, QString>>;
    QFETCH(QString, body);
    QFETCH(Rows, rows);
    QFETCH(int, limit);
    QFETCH(QString, text);
    QFETCH(int, skipped);
    // Search lines use the form fusen:key "title" without doubling quotes inside the title.
    const TSearchAppend add = FitSearchResults(body, rows, limit);
    QCOMPARE(add.text, text);
    QCOMPARE(add.skipped, skipped);
    // Every result is counted exactly once, either as added or as skipped.
    QCOMPARE(add.added + add.skipped, rows.size());
    // Whatever the rows, body and appended text together never pass the limit.
    QVERIFY(body.size() + add.text.size() <= limit);
}

// SplitLeaveEdit cuts the first line into a title of at most 80 code units, with no byte counting,
// and returns the rest with plain line breaks.
void TestNoteText::leaveEditSplit_data()
{
    QTest::addColumn<QString>("body");
    QTest::addColumn<bool>("hasLine");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("rest");

    QTest::newRow("Shopping and milk") << QStringLiteral("Shopping\nmilk") << true
                                       << QStringLiteral("Shopping") << QStringLiteral("milk");
    // Only an empty body reports no line at all.
    QTest::newRow("empty body has no line") << QString() << false << QString() << QString();
    // A single line gives a title and an empty rest, yet still counts as having a line.
    QTest::newRow("only a title") << QStringLiteral("Title") << true << QStringLiteral("Title")
                                  << QString();
    // The 20 units cut from the title head the rest directly, with no break added before the
    // original "\nmore".
    QTest::newRow("100 characters: 80 in the title, 20 begin the body")
        << rep(QStringLiteral("x"), 100) + QStringLiteral("\nmore") << true
        << rep(QStringLiteral("x"), 80) << rep(QStringLiteral("x"), 20) + QStringLiteral("\nmore");
    // Kana count one unit each here, so 80 of them stay, unlike the byte count of edit mode.
    QTest::newRow("characters, not bytes: 80 kana stay in the title")
        << rep(QStringLiteral("あ"), 90) << true << rep(QStringLiteral("あ"), 80)
        << rep(QStringLiteral("あ"), 10);
    // 79 units plus a 2-unit pair would make 81, so the whole pair moves to the rest.
    QTest::newRow("a surrogate pair at 80 stays whole")
        << rep(QStringLiteral("a"), 79) + QStringLiteral("😀b") << true
        << rep(QStringLiteral("a"), 79) << QStringLiteral("😀b");
}

void TestNoteText::leaveEditSplit()
{
    QFETCH(QString, body);
    QFETCH(bool, hasLine);
    QFETCH(QString, title);
    QFETCH(QString, rest);
    const TLeaveSplit s = SplitLeaveEdit(body);
    QCOMPARE(s.hasLine, hasLine);
    QCOMPARE(s.title, title);
    QCOMPARE(s.body, rest);
}

// The count passed in appears in parentheses; the rest of the message is fixed text compared
// exactly.
void TestNoteText::sizeMessage()
{
    QCOMPARE(
        BodyTooLargeMessage(10241),
        QStringLiteral("テキストサイズが大きすぎます(10241)\n\r保存可能なサイズは 10240 文字です"));
}

void TestNoteText::storedLineBreaks()
{
    // Each line feed becomes CRLF when stored.
    QCOMPARE(ToStoredText(QStringLiteral("a\nb\n")), QStringLiteral("a\r\nb\r\n"));
    // Reading back, CRLF, a lone CR and a lone LF all become one line feed.
    QCOMPARE(FromStoredText(QStringLiteral("a\r\nb\rc\nd")), QStringLiteral("a\nb\nc\nd"));
    // The round trip keeps the empty line between x and y.
    QCOMPARE(FromStoredText(ToStoredText(QStringLiteral("x\n\ny"))), QStringLiteral("x\n\ny"));
}

// --- links ------------------------------------------------------------------------

void TestNoteText::findLinks_data()
{
    // Each row lists the link texts expected in order of appearance.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("links");

    // A blank ends a link, so " b c" is left out.
    QTest::newRow("address up to a blank") << QStringLiteral("see http://example.com/a b c")
                                           << QStringList{QStringLiteral("http://example.com/a")};
    // An https address is reported as a single span.
    QTest::newRow("https once, from its prefix")
        << QStringLiteral("x https://example.jp/y")
        << QStringList{QStringLiteral("https://example.jp/y")};
    // The opening parenthesis is not part of the link, and the closing one ends it.
    QTest::newRow("mail link before a closing parenthesis")
        << QStringLiteral("(mailto:me@example.jp)")
        << QStringList{QStringLiteral("mailto:me@example.jp")};
    // Scheme matching is case-sensitive, so neither spelling is found.
    QTest::newRow("capital FUSEN is not a link")
        << QStringLiteral("FUSEN:123 Fusen:4") << QStringList{};
    // Full-width parentheses bound a link like ASCII ones.
    QTest::newRow("full-width parenthesis ends a link")
        << QStringLiteral("（fusen:12）を参照") << QStringList{QStringLiteral("fusen:12")};
    // Links are found on every line, not only the first.
    QTest::newRow("links on later lines")
        << QStringLiteral("first line\nsecond http://a.example\nthird fusen:7")
        << QStringList{QStringLiteral("http://a.example"), QStringLiteral("fusen:7")};
    // In a link tag only the fusen:key part is a link; the quoted title after the blank is not.
    QTest::newRow("link tag: only up to the blank")
        << QStringLiteral("fusen:123 \"Buy milk\"") << QStringList{QStringLiteral("fusen:123")};
    // A quote, a bracket or a brace ends a link; three schemes are found back to back.
    QTest::newRow("quote, bracket and brace end links")
        << QStringLiteral("'ftp://a'[ftps://b]{file://c}")
        << QStringList{QStringLiteral("ftp://a"), QStringLiteral("ftps://b"),
                       QStringLiteral("file://c")};
    // After an end character the scan resumes, so two links can sit with no blank between them.
    QTest::newRow("search restarts behind the end character")
        << QStringLiteral("http://a)http://b")
        << QStringList{QStringLiteral("http://a"), QStringLiteral("http://b")};
    // A tab ends a link like a blank.
    QTest::newRow("tab ends a link")
        << QStringLiteral("callto:123\tx") << QStringList{QStringLiteral("callto:123")};
    QTest::newRow("link runs to the end of the text")
        << QStringLiteral("go http://end") << QStringList{QStringLiteral("http://end")};
    // Only known schemes are links; javascript and gopher give nothing.
    QTest::newRow("unknown scheme")
        << QStringLiteral("javascript:alert(1) gopher://x") << QStringList{};
}

void TestNoteText::findLinks()
{
    QFETCH(QString, text);
    QFETCH(QStringList, links);
    QStringList found;
    // Each span is a start and length into the scanned text, turned back into substrings for
    // comparison.
    for (const TLinkSpan& s : FindLinks(text))
        found << text.mid(s.start, s.length);
    QCOMPARE(found, links);
}

void TestNoteText::linkTags()
{
    // Link tags wrap the title in double quotes.
    QCOMPARE(LinkTagText(123, QStringLiteral("Buy milk")),
             QStringLiteral("fusen:123 \"Buy milk\""));
    // A quote inside the title is doubled in a link tag.
    QCOMPARE(LinkTagText(5, QStringLiteral("say \"hi\"")),
             QStringLiteral("fusen:5 \"say \"\"hi\"\"\""));
    // A search result line keeps the title's quotes as they are.
    QCOMPARE(SearchResultLine(5, QStringLiteral("say \"hi\"")),
             QStringLiteral("fusen:5 \"say \"hi\"\""));
    // the tag's own link is the key, whatever the title holds
    const QString tag = LinkTagText(42, QStringLiteral("a \"b\" c"));
    // The quotes and blanks in the title must not create extra spans: only "fusen:42" is found.
    const QList<TLinkSpan> spans = FindLinks(tag);
    QCOMPARE(spans.size(), 1);
    QCOMPARE(tag.mid(spans[0].start, spans[0].length), QStringLiteral("fusen:42"));
}

// NoteLinkKey returns -1 for text that is not a lowercase fusen link, otherwise the numeric key,
// with 0 when no usable number is read.
void TestNoteText::noteLinkKey_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::newRow("key") << QStringLiteral("fusen:123") << 123;
    // No digits after the prefix gives key 0.
    QTest::newRow("letters are key 0") << QStringLiteral("fusen:abc") << 0;
    QTest::newRow("bare prefix") << QStringLiteral("fusen:") << 0;
    // The ten digits read give 9999999999, beyond the 32-bit range, so the key falls back to 0.
    QTest::newRow("more than fits 32 bits") << QStringLiteral("fusen:99999999999") << 0;
    // Only the first ten digits, 0000000042, are read, so the trailing 7 does not count.
    QTest::newRow("ten digits read, the eleventh ignored")
        << QStringLiteral("fusen:00000000427") << 42;
    QTest::newRow("capitals are not a note link") << QStringLiteral("FUSEN:1") << -1;
    QTest::newRow("web address") << QStringLiteral("http://x") << -1;
}

void TestNoteText::noteLinkKey()
{
    QFETCH(QString, text);
    QFETCH(int, key);
    QCOMPARE(NoteLinkKey(text), key);
}

// IsOpenableAddress decides which link texts may be handed to outside programs.
void TestNoteText::openableAddresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("openable");
    QTest::newRow("web") << QStringLiteral("https://example.jp") << true;
    QTest::newRow("mail") << QStringLiteral("mailto:a@b.jp") << true;
    QTest::newRow("file") << QStringLiteral("file:///tmp/x.txt") << true;
    // A fusen link is not openable here.
    QTest::newRow("note link goes to the desktop instead") << QStringLiteral("fusen:1") << false;
    // A scheme with nothing after it is not openable.
    QTest::newRow("bare prefix") << QStringLiteral("http://") << false;
    QTest::newRow("other schemes never") << QStringLiteral("javascript:alert(1)") << false;
    // As with link search, capitals are not accepted.
    QTest::newRow("capital prefix") << QStringLiteral("HTTP://x") << false;
}

void TestNoteText::openableAddresses()
{
    QFETCH(QString, text);
    QFETCH(bool, openable);
    QCOMPARE(IsOpenableAddress(text), openable);
}

// --- time label -------------------------------------------------------------------

void TestNoteText::timeLabel_data()
{
    // TimeLabelText formats a start, an optional end and a priority against a given now.
    QTest::addColumn<TDateTime>("start");
    QTest::addColumn<TDateTime>("end");
    QTest::addColumn<int>("priority");
    QTest::addColumn<QString>("label");
    // Builds a TDateTime; hour and minute default to 0.
    const auto at = [](int y, int m, int d, int h = 0, int n = 0) {
        return TDateTime::fromDate(y, m, d, h, n);
    };
    // now is 2024-06-15 12:00
    QTest::newRow("within 90 days, no end")
        << at(2024, 6, 20, 9, 30) << TDateTime() << 40 << QStringLiteral("06/20 09:30 [40]");
    // An end, when valid, follows the start after " - " in the same short form.
    QTest::newRow("within 90 days, with end")
        << at(2024, 6, 20, 9, 30) << at(2024, 6, 21, 18, 5) << 60
        << QStringLiteral("06/20 09:30 - 06/21 18:05 [60]");
    // 7 March to 15 June is 100 days, so the label drops the time and shows a full date.
    QTest::newRow("100 days back: date only")
        << at(2024, 3, 7, 12) << TDateTime() << 0 << QStringLiteral("2024/03/07 [0]");
    // The end is within 90 days, yet it also shows date only: the start's distance picks the form
    // for both.
    QTest::newRow("100 days back with end: both dates only")
        << at(2024, 3, 7, 12) << at(2024, 6, 30, 8) << 5
        << QStringLiteral("2024/03/07 - 2024/06/30 [5]");
    // 90 days minus one hour ahead still gets the short month/day time form.
    QTest::newRow("89 days and 23 hours ahead")
        << at(2024, 9, 13, 11) << TDateTime() << 1 << QStringLiteral("09/13 11:00 [1]");
    // Exactly 90 days ahead already switches to the date-only form, so the short form needs under
    // 90 days.
    QTest::newRow("exactly 90 days ahead")
        << at(2024, 9, 13, 12) << TDateTime() << 1 << QStringLiteral("2024/09/13 [1]");
}

void TestNoteText::timeLabel()
{
    QFETCH(TDateTime, start);
    QFETCH(TDateTime, end);
    QFETCH(int, priority);
    QFETCH(QString, label);
    // The fixed now argument keeps every label independent of the clock.
    QCOMPARE(TimeLabelText(start, end, priority, TDateTime::fromDate(2024, 6, 15, 12)), label);
}

// --- pointer zones ------------------------------------------------------------------

void TestNoteText::hitZones_data()
{
    // NoteHitZone maps a point inside a note to an edge, a corner or the interior.
    QTest::addColumn<int>("x");
    QTest::addColumn<int>("y");
    QTest::addColumn<THitZone>("zone");
    QTest::addColumn<int>("cursor");
    // Client width and height; hitZones passes the same numbers, so change both together.
    const int cw = 388, ch = 127;
    // The top band covers y 0 to 2 only.
    QTest::newRow("top edge at y 2") << 100 << 2 << THitZone::Top << int(Qt::SizeVerCursor);
    QTest::newRow("y 3 moves: the top edge is 3 pixels")
        << 100 << 3 << THitZone::Interior << int(Qt::ArrowCursor);
    // The right band starts at 382 and the left band ends at 6, so the left side is one pixel
    // wider.
    QTest::newRow("right edge at cw-6")
        << cw - 6 << 60 << THitZone::Right << int(Qt::SizeHorCursor);
    QTest::newRow("cw-7 moves") << cw - 7 << 60 << THitZone::Interior << int(Qt::ArrowCursor);
    QTest::newRow("left edge at x 6") << 6 << 60 << THitZone::Left << int(Qt::SizeHorCursor);
    QTest::newRow("x 7 moves") << 7 << 60 << THitZone::Interior << int(Qt::ArrowCursor);
    // The bottom band starts at y 121, mirroring the right band.
    QTest::newRow("bottom edge at ch-6")
        << 100 << ch - 6 << THitZone::Bottom << int(Qt::SizeVerCursor);
    QTest::newRow("ch-7 moves") << 100 << ch - 7 << THitZone::Interior << int(Qt::ArrowCursor);
    // Each corner maps to a diagonal cursor: top-left and bottom-right share one, top-right and
    // bottom-left the other.
    QTest::newRow("bottom-right") << cw - 1 << ch - 1 << THitZone::BottomRight
                                  << int(Qt::SizeFDiagCursor);
    QTest::newRow("top-right") << cw - 3 << 6 << THitZone::TopRight << int(Qt::SizeBDiagCursor);
    QTest::newRow("bottom-left") << 0 << ch - 3 << THitZone::BottomLeft << int(Qt::SizeBDiagCursor);
    QTest::newRow("top-left") << 3 << 3 << THitZone::TopLeft << int(Qt::SizeFDiagCursor);
    // At y 6 the point is below the 3-pixel top band, but near the left corner it still resizes
    // diagonally.
    QTest::newRow("corners reach 7 deep, the top edge only 3")
        << 5 << 6 << THitZone::TopLeft << int(Qt::SizeFDiagCursor);
    // y 5 is below the top band and x 50 is far from both corners, so this point moves the note.
    QTest::newRow("below the top edge, away from corners")
        << 50 << 5 << THitZone::Interior << int(Qt::ArrowCursor);
}

void TestNoteText::hitZones()
{
    QFETCH(int, x);
    QFETCH(int, y);
    QFETCH(THitZone, zone);
    QFETCH(int, cursor);
    // Same client size as in the table.
    QCOMPARE(NoteHitZone(x, y, 388, 127), zone);
    // Interior falls back to the cursor passed in, here the arrow.
    QCOMPARE(int(HitZoneCursor(zone, Qt::ArrowCursor)), cursor);
    // Only the interior has no edges; every other zone resizes along at least one edge.
    QCOMPARE(HitZoneEdges(zone) == Qt::Edges(), zone == THitZone::Interior);
}

// ResizeByEdges moves the chosen edges by the pointer delta and clamps to the minimum size while
// the opposite edges stay.
void TestNoteText::resizeByEdges()
{
    const QRect start(100, 100, 300, 120);
    const QSize minimum(100, 19);
    // With only the top edge chosen, dx 5 is ignored; moving up 20 grows the height to 140.
    QCOMPARE(ResizeByEdges(start, Qt::TopEdge, 5, -20, minimum), QRect(100, 80, 300, 140));
    QCOMPARE(ResizeByEdges(start, Qt::BottomEdge | Qt::RightEdge, 10, 10, minimum),
             QRect(100, 100, 310, 130));
    // the opposite edge holds, however far the pointer goes
    QCOMPARE(ResizeByEdges(start, Qt::LeftEdge, 500, 0, minimum), QRect(300, 100, 100, 120));
    // Moving the top down 500 would give height -380; the height clamps to 19 and the bottom stays
    // at 220, so y is 201. The left-edge case works the same way: width clamps to 100 with the
    // right edge kept at 400.
    QCOMPARE(ResizeByEdges(start, Qt::TopEdge, 0, 500, minimum), QRect(100, 201, 300, 19));
}

// SnapToWorkArea returns the new top-left, pulling any edge within 10 pixels, inside or outside,
// onto the work-area edge.
void TestNoteText::snap_data()
{
    QTest::addColumn<QRect>("r");
    QTest::addColumn<QPoint>("snapped");
    QTest::newRow("10 pixels from the left snaps") << QRect(10, 500, 200, 100) << QPoint(0, 500);
    QTest::newRow("11 pixels stays") << QRect(11, 500, 200, 100) << QPoint(11, 500);
    // Right edge 1272 is 8 short of 1280, so x becomes 1280 - 200.
    QTest::newRow("right edge 8 short") << QRect(1072, 300, 200, 100) << QPoint(1080, 300);
    // Overhanging by 5 snaps back the same way.
    QTest::newRow("past the right edge by 5") << QRect(1085, 300, 200, 100) << QPoint(1080, 300);
    // The area's top is 30, so y 38 moves up to 30.
    QTest::newRow("8 below the top") << QRect(400, 38, 200, 100) << QPoint(400, 30);
    QTest::newRow("26 above the top is too far") << QRect(400, 4, 200, 100) << QPoint(400, 4);
    // Bottom 1014 is 10 short of 1024, so y becomes 1024 - 100.
    QTest::newRow("bottom 10 short") << QRect(400, 914, 200, 100) << QPoint(400, 924);
    QTest::newRow("in the middle nothing moves") << QRect(400, 400, 200, 100) << QPoint(400, 400);
}

void TestNoteText::snap()
{
    QFETCH(QRect, r);
    QFETCH(QPoint, snapped);
    // This work area spans x 0 to 1280 and y 30 to 1024.
    QCOMPARE(SnapToWorkArea(r, QRect(0, 30, 1280, 994)), snapped);
}

// PullBackIntoWorkAreas returns where a stored note rect is shown so it can be grabbed in the
// current work areas.
void TestNoteText::pullBack_data()
{
    QTest::addColumn<QList<QRect>>("areas");
    QTest::addColumn<QRect>("stored");
    QTest::addColumn<QRect>("shown");
    const QList<QRect> one{QRect(0, 0, 1920, 1080)};
    const QList<QRect> two{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
    QTest::newRow("on screen stays")
        << one << QRect(100, 100, 300, 120) << QRect(100, 100, 300, 120);
    // Off to the right, it is moved so its right edge meets 1920: x 1620.
    QTest::newRow("right of a lost second monitor")
        << one << QRect(2500, 200, 300, 120) << QRect(1620, 200, 300, 120);
    // Off above and left, both coordinates are clamped to 0.
    QTest::newRow("above and left of every screen")
        << one << QRect(-900, -400, 300, 120) << QRect(0, 0, 300, 120);
    // Only 20 pixels would show, too few to grab, so it moves fully inside to 1620.
    QTest::newRow("20 pixels showing is not enough to grab")
        << one << QRect(1900, 100, 300, 120) << QRect(1620, 100, 300, 120);
    // 120 pixels showing is enough, so it stays partly off screen.
    QTest::newRow("a header's width showing is enough")
        << one << QRect(1800, 100, 300, 120) << QRect(1800, 100, 300, 120);
    QTest::newRow("on the second screen stays")
        << two << QRect(2000, 50, 300, 120) << QRect(2000, 50, 300, 120);
    // Beyond the second area, it lands against that area's right edge, 3200 - 300.
    QTest::newRow("beyond the second screen goes to it")
        << two << QRect(4000, 50, 300, 120) << QRect(2900, 50, 300, 120);
    // A rect larger than the area is cut to the area's size and placed at its origin.
    QTest::newRow("larger than the screen is shrunk to it")
        << one << QRect(3000, -50, 2500, 1500) << QRect(0, 0, 1920, 1080);
}

void TestNoteText::pullBack()
{
    QFETCH(QList<QRect>, areas);
    QFETCH(QRect, stored);
    QFETCH(QRect, shown);
    QCOMPARE(PullBackIntoWorkAreas(stored, areas), shown);
}

// --- order and arrangements ---------------------------------------------------------

void TestNoteText::noteOrder_data()
{
    // pa, sa and ta are note a's priority, start and title; the b columns match.
    QTest::addColumn<int>("pa");
    QTest::addColumn<double>("sa");
    QTest::addColumn<QString>("ta");
    QTest::addColumn<int>("pb");
    QTest::addColumn<double>("sb");
    QTest::addColumn<QString>("tb");
    QTest::addColumn<bool>("aFirst");
    const double day = 45000.0;
    // One millisecond as a fraction of a day, for starts stored as day counts.
    const double ms = 1.0 / 86400000.0;
    // Priority decides first, whatever the starts.
    QTest::newRow("higher priority first") << 60 << day << "a" << 40 << day + 1 << "z" << true;
    QTest::newRow("lower priority after") << 40 << day + 1 << "z" << 60 << day << "a" << false;
    // At equal priority the later start goes first.
    QTest::newRow("equal priority: later start first")
        << 50 << day + 1 << "a" << 50 << day << "z" << true;
    // 0.4 ms apart counts as the same start, so the greater title "b" goes first.
    QTest::newRow("starts under a millisecond apart: greater title first")
        << 50 << day << "b" << 50 << day + 0.4 * ms << "a" << true;
    // 1.5 ms apart counts, so b's later start wins and a is not first.
    QTest::newRow("a millisecond apart still counts")
        << 50 << day << "b" << 50 << day + 1.5 * ms << "a" << false;
    // Equal notes are not ordered before each other, as a strict ordering requires.
    QTest::newRow("same everything: neither first")
        << 50 << day << "a" << 50 << day << "a" << false;
}

void TestNoteText::noteOrder()
{
    QFETCH(int, pa);
    QFETCH(double, sa);
    QFETCH(QString, ta);
    QFETCH(int, pb);
    QFETCH(double, sb);
    QFETCH(QString, tb);
    QFETCH(bool, aFirst);
    QCOMPARE(NoteOrderBefore({pa, TDateTime(sa), ta}, {pb, TDateTime(sb), tb}), aFirst);
}

namespace {
// Builds n unanchored notes in one group with offset 300x120 rects; the results use the size from
// the params instead.
Items notes(int n, int32_t group = 0)
{
    Items items;
    for (int i = 0; i < n; ++i)
        items << TArrangeItem{QRect(10 * i, 10 * i, 300, 120), false, group};
    return items;
}
} // namespace

void TestNoteText::cascade_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<TArrangeParams>("params");
    QTest::addColumn<int>("group");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<Placements>("placements");
    // The first two values are Top and Left; Left 2000 is past the area and is pulled back to 1280
    // - 250. The last two are the x and y steps.
    const TArrangeParams defaults{0, 2000, 250, 90, 0, 20};
    const QRect w1280(0, 0, 1280, 1024);

    // Cascades start from the last note in the order at Top 0 and step 20 down per note, with x
    // steps of 0.
    QTest::newRow("defaults on 1280: Left 1030, the last of the order at Top 0")
        << notes(4) << defaults << -1 << w1280
        << Placements{{3, QRect(1030, 0, 250, 90)},
                      {2, QRect(1030, 20, 250, 90)},
                      {1, QRect(1030, 40, 250, 90)},
                      {0, QRect(1030, 60, 250, 90)}};
    Items anchored = notes(3);
    anchored[1].anchored = true;
    // An anchored note gets no placement and leaves no gap in the stack.
    QTest::newRow("anchored note untouched")
        << anchored << defaults << -1 << w1280
        << Placements{{2, QRect(1030, 0, 250, 90)}, {0, QRect(1030, 20, 250, 90)}};
    Items mixed = notes(4);
    mixed[0].group = 1;
    mixed[2].group = 1;
    // Group 1 restricts the cascade to notes 0 and 2; group -1 takes all.
    QTest::newRow("one group only")
        << mixed << defaults << 1 << w1280
        << Placements{{2, QRect(1030, 0, 250, 90)}, {0, QRect(1030, 20, 250, 90)}};
    // The third note would reach y 80 and end at 170, past 150, so it is held at 150 - 90 = 60
    // while x keeps stepping.
    QTest::newRow("the stack stops at the bottom")
        << notes(3) << TArrangeParams{0, 0, 250, 90, 10, 40} << -1 << QRect(0, 0, 1280, 150)
        << Placements{
               {2, QRect(0, 0, 250, 90)}, {1, QRect(10, 40, 250, 90)}, {0, QRect(20, 60, 250, 90)}};
    // Left is absolute: 2000 + 250 fits inside the area ending at 2304, so it is kept.
    QTest::newRow("a work area that does not start at 0,0")
        << notes(1) << defaults << -1 << QRect(1280, 0, 1024, 768)
        << Placements{{0, QRect(2000, 0, 250, 90)}};
}

void TestNoteText::cascade()
{
    QFETCH(Items, items);
    QFETCH(TArrangeParams, params);
    QFETCH(int, group);
    QFETCH(QRect, area);
    QFETCH(Placements, placements);
    // The result lists only notes that move, as index and rect, in placement order.
    QCOMPARE(CascadePlacements(items, params, group, area), placements);
}

void TestNoteText::tile_data()
{
    QTest::addColumn<Items>("items");
    QTest::addColumn<TArrangeParams>("params");
    QTest::addColumn<int>("group");
    QTest::addColumn<QRect>("area");
    QTest::addColumn<Placements>("placements");
    // Tiling lays the params size in rows from Top and Left, stepping by width or height plus the
    // gaps.
    const TArrangeParams defaults{0, 0, 200, 90, 0, 0};
    const QRect wide(0, 0, 1920, 1080);

    // Five notes fill rows of three on a wide area.
    QTest::newRow("five notes: three, then two") << notes(5) << defaults << -1 << wide
                                                 << Placements{{0, QRect(0, 0, 200, 90)},
                                                               {1, QRect(200, 0, 200, 90)},
                                                               {2, QRect(400, 0, 200, 90)},
                                                               {3, QRect(0, 90, 200, 90)},
                                                               {4, QRect(200, 90, 200, 90)}};
    QTest::newRow("two notes: one row of two")
        << notes(2) << defaults << -1 << wide
        << Placements{{0, QRect(0, 0, 200, 90)}, {1, QRect(200, 0, 200, 90)}};
    // Columns step 205 from x 10 and the second row starts at 10 + 90 + 6 = 106.
    QTest::newRow("seven notes: rows of four")
        << notes(7) << TArrangeParams{10, 10, 200, 90, 5, 6} << -1 << wide
        << Placements{{0, QRect(10, 10, 200, 90)},  {1, QRect(215, 10, 200, 90)},
                      {2, QRect(420, 10, 200, 90)}, {3, QRect(625, 10, 200, 90)},
                      {4, QRect(10, 106, 200, 90)}, {5, QRect(215, 106, 200, 90)},
                      {6, QRect(420, 106, 200, 90)}};
    // A third note at x 400 would end at 600, past 500, so it opens the next row.
    QTest::newRow("the right edge starts a row early")
        << notes(3) << defaults << -1 << QRect(0, 0, 500, 1080)
        << Placements{
               {0, QRect(0, 0, 200, 90)}, {1, QRect(200, 0, 200, 90)}, {2, QRect(0, 90, 200, 90)}};
    // Every note opens a new row, the first one included, so the first sits at y 90, not 0.
    QTest::newRow("Left already past the edge: every note on a row of its own")
        << notes(2) << TArrangeParams{0, 1800, 200, 90, 0, 0} << -1 << wide
        << Placements{{0, QRect(1800, 90, 200, 90)}, {1, QRect(1800, 180, 200, 90)}};
    // Seven notes, three unanchored in group 1: rows of three (n = 3), not
    // of four as all seven would give.
    Items grouped = notes(7);
    for (int i : {1, 2, 4, 6})
        grouped[i].group = 1;
    grouped[6].anchored = true;
    // Notes 1, 2 and 4 are the unanchored members of group 1, so they share one row of three.
    QTest::newRow("a group counts only its unanchored notes")
        << grouped << defaults << 1 << wide
        << Placements{
               {1, QRect(0, 0, 200, 90)}, {2, QRect(200, 0, 200, 90)}, {4, QRect(400, 0, 200, 90)}};
    // All notes: anchored ones count for the row length but stay put.
    Items anchored = notes(3);
    anchored[0].anchored = true;
    // Note 0 stays and is not listed, and the others take the first two slots, but all three notes
    // set the row length.
    QTest::newRow("anchored notes count, but stay")
        << anchored << defaults << -1 << wide
        << Placements{{1, QRect(0, 0, 200, 90)}, {2, QRect(200, 0, 200, 90)}};
    // Width 400 fits two per row; a third row would end at 270, past 200, so it is held at 200 -
    // 90 = 110.
    QTest::newRow("rows stop at the bottom") << notes(5) << defaults << -1 << QRect(0, 0, 400, 200)
                                             << Placements{{0, QRect(0, 0, 200, 90)},
                                                           {1, QRect(200, 0, 200, 90)},
                                                           {2, QRect(0, 90, 200, 90)},
                                                           {3, QRect(200, 90, 200, 90)},
                                                           {4, QRect(0, 110, 200, 90)}};
}

void TestNoteText::tile()
{
    QFETCH(Items, items);
    QFETCH(TArrangeParams, params);
    QFETCH(int, group);
    QFETCH(QRect, area);
    QFETCH(Placements, placements);
    QCOMPARE(TilePlacements(items, params, group, area), placements);
}

void TestNoteText::hereParams()
{
    // Cascade steps are 7 across and 20 down; tile gaps are 5 and 3.
    const TArrangeParams cascade{0, 2000, 250, 90, 7, 20};
    const TArrangeParams tile{0, 0, 200, 90, 5, 3};
    const QRect note(300, 200, 320, 110);
    // The note's own top, left and size become the cascade start, keeping the steps.
    QCOMPARE(CascadeHereParams(cascade, note, false), (TArrangeParams{200, 300, 320, 110, 7, 20}));
    // An anchored note stays put, so the cascade starts one step down and right of it: 200 + 20
    // and 300 + 7.
    QCOMPARE(CascadeHereParams(cascade, note, true), (TArrangeParams{220, 307, 320, 110, 7, 20}));
    // Tiling from a free note starts at its corner; from an anchored one, Left becomes 300 + 320 +
    // 5 = 625.
    QCOMPARE(TileHereParams(tile, note, false), (TArrangeParams{200, 300, 320, 110, 5, 3}));
    // an anchored note stays: the row starts just right of it
    QCOMPARE(TileHereParams(tile, note, true), (TArrangeParams{200, 625, 320, 110, 5, 3}));
}

// LinkedNotePosition places a new note next to its source, on whichever side has more room in the
// work area.
void TestNoteText::linkedNotePosition_data()
{
    QTest::addColumn<QRect>("from");
    QTest::addColumn<QPoint>("pos");
    // 980 pixels to the right against 824 below: placed at the source's right edge, same top.
    QTest::newRow("more room to the right") << QRect(100, 100, 200, 100) << QPoint(300, 100);
    // Only 80 pixels to the right against 824 below, so it goes below at the same left.
    QTest::newRow("more room below") << QRect(1000, 100, 200, 100) << QPoint(1000, 200);
    // 100 pixels both ways; a tie goes below.
    QTest::newRow("equal room: below") << QRect(1000, 824, 180, 100) << QPoint(1000, 924);
}

void TestNoteText::linkedNotePosition()
{
    QFETCH(QRect, from);
    QFETCH(QPoint, pos);
    QCOMPARE(LinkedNotePosition(from, QRect(0, 0, 1280, 1024)), pos);
}

// Peeled-off entries pair a note key with a value; lookups use only the first entry for a key.
void TestNoteText::peeledEntries()
{
    TPeeledList list{{5, 40}, {7, 10}, {5, 60}};
    // the first entry for a note decides
    QVERIFY(StaysPeeledOff(list, 5, 40));
    QVERIFY(!StaysPeeledOff(list, 5, 41));
    QVERIFY(!StaysPeeledOff(list, 9, 0));
    // Removal takes only the first entry for the key and reports that one was found.
    QVERIFY(RemoveFirstPeeled(list, 5));
    // The remaining entries keep their order.
    QCOMPARE(list, (TPeeledList{{7, 10}, {5, 60}}));
    // The entry with 60 now decides, so 41 passes.
    QVERIFY(StaysPeeledOff(list, 5, 41));
    QVERIFY(!RemoveFirstPeeled(list, 9));
}

// Runs the tests with a core application only, so no display is needed.
QTEST_GUILESS_MAIN(TestNoteText)
#include "tst_notetext.moc"
