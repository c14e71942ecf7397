#include "feeds/FeedFilters.h"
#include "feeds/FeedParser.h"

#include <QtTest>

class TestFeedFilters : public QObject
{
    Q_OBJECT
private slots:
    void matchWords_data();
    void matchWords();
    void matchCategories_data();
    void matchCategories();
    void stripTags_data();
    void stripTags();
    void trimLines_data();
    void trimLines();
    void itemKey();
    void cutToColumn_data();
    void cutToColumn();
};

void TestFeedFilters::matchWords_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("match");
    QTest::newRow("empty filter") << ""
                                  << "anything" << true;
    QTest::newRow("empty filter, empty text") << ""
                                              << "" << true;
    QTest::newRow("blanks only match nothing") << "   "
                                               << "anything" << false;
    QTest::newRow("tab only") << "\t"
                              << "a\tb" << false;
    QTest::newRow("second word, other case") << "apple banana"
                                             << "Big Banana sale" << true;
    QTest::newRow("no word occurs") << "apple banana"
                                    << "cherry" << false;
    QTest::newRow("comma is part of the word") << "apple,banana"
                                               << "banana" << false;
    QTest::newRow("comma word occurs") << "apple,banana"
                                       << "x apple,banana y" << true;
    QTest::newRow("quoted phrase") << "\"red apple\""
                                   << "a red apple pie" << true;
    QTest::newRow("quoted phrase needs both") << "\"red apple\""
                                              << "red wine, apple" << false;
    QTest::newRow("control chars separate") << "foo\nbar"
                                            << "BAR" << true;
    QTest::newRow("japanese") << QString::fromUtf8("セール 新着")
                              << QString::fromUtf8("本日の新着情報") << true;
    QTest::newRow("markup is tested raw") << "<b>"
                                          << "<b>Sale</b>" << true;
    QTest::newRow("full width letters upper-cased")
        << QString::fromUtf8("ａｂｃ") << QString::fromUtf8("ＡＢＣ") << true;
    QTest::newRow("empty quoted word matches nothing") << "\"\""
                                                       << "abc" << false;
}

void TestFeedFilters::matchWords()
{
    QFETCH(QString, filter);
    QFETCH(QString, text);
    QFETCH(bool, match);
    QCOMPARE(MatchWords(filter, text), match);
}

void TestFeedFilters::matchCategories_data()
{
    QTest::addColumn<QStringList>("categories");
    QTest::addColumn<QString>("catFilter");
    QTest::addColumn<bool>("match");
    QTest::newRow("empty list") << QStringList{} << "" << true;
    QTest::newRow("blank list") << QStringList{"x"} << "  " << true;
    QTest::newRow("other case") << QStringList{"NEWS"} << "news, sports" << true;
    QTest::newRow("second entry") << QStringList{"Sports"} << "news, sports" << true;
    QTest::newRow("no categories") << QStringList{} << "news, sports" << false;
    QTest::newRow("partial is not equal") << QStringList{"newsletter"} << "news" << false;
    QTest::newRow("blank separates") << QStringList{"sports"} << "news sports" << true;
    QTest::newRow("quoted keeps comma and blank")
        << QStringList{"arts, culture"} << "\"arts, culture\",news" << true;
    QTest::newRow("quoted is not split") << QStringList{"arts"} << "\"arts, culture\"" << false;
    QTest::newRow("one of several item categories")
        << QStringList{"a", "b", "Tech"} << "tech" << true;
}

void TestFeedFilters::matchCategories()
{
    QFETCH(QStringList, categories);
    QFETCH(QString, catFilter);
    QFETCH(bool, match);
    QCOMPARE(MatchCategories(categories, SplitCategoryList(catFilter)), match);
}

void TestFeedFilters::stripTags_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stripped");
    QTest::newRow("bold") << "<b>Sale</b> 50% off"
                          << "Sale 50% off";
    QTest::newRow("lone less-than") << "a < b"
                                    << "a  b";
    QTest::newRow("line break before close") << "a <b\n>c"
                                             << "a b\n>c";
    QTest::newRow("cr before close") << "x<y\rz>"
                                     << "xy\rz>";
    QTest::newRow("second < before close") << "1 <2 <b>3"
                                           << "1 2 3";
    QTest::newRow("unclosed at end") << "end <"
                                     << "end ";
    QTest::newRow("entities stay") << "&amp; <i>&lt;</i>"
                                   << "&amp; &lt;";
    QTest::newRow("empty tag") << "<>x"
                               << "x";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("japanese") << QString::fromUtf8("<p>日本語</p>") << QString::fromUtf8("日本語");
}

void TestFeedFilters::stripTags()
{
    QFETCH(QString, text);
    QFETCH(QString, stripped);
    QCOMPARE(StripTags(text), stripped);
}

void TestFeedFilters::trimLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("trimmed");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("one word") << "Hello"
                              << "Hello\r\n";
    QTest::newRow("mixed breaks") << "  a \r\n\tb\rc \n d"
                                  << "a\r\nb\r\nc\r\nd\r\n";
    QTest::newRow("trailing break") << "a\r\n"
                                    << "a\r\n";
    QTest::newRow("empty lines kept") << "a\n\n b"
                                      << "a\r\n\r\nb\r\n";
    QTest::newRow("a lone break") << "\n"
                                  << "\r\n";
}

void TestFeedFilters::trimLines()
{
    QFETCH(QString, text);
    QFETCH(QString, trimmed);
    QCOMPARE(TrimLines(text), trimmed);
}

void TestFeedFilters::itemKey()
{
    TFeedItem item;
    item.title = QStringLiteral("<b>T</b>itle");
    QCOMPARE(ItemKey(item), QStringLiteral("Title"));
    item.guid = QStringLiteral("urn:1");
    QCOMPARE(ItemKey(item), QStringLiteral("urn:1"));
    item.link = QStringLiteral("http://x/1");
    QCOMPARE(ItemKey(item), QStringLiteral("http://x/1"));
}

void TestFeedFilters::cutToColumn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("chars");
    QTest::addColumn<QString>("cut");
    QTest::newRow("short stays") << "abc" << 5 << "abc";
    QTest::newRow("ascii cut") << "abcdef" << 4 << "abcd";
    QTest::newRow("japanese cut by characters")
        << QString::fromUtf8("日本語です") << 3 << QString::fromUtf8("日本語");
    // Four-byte characters take more than three bytes each: the byte limit
    // of the column cuts first, and never inside the surrogate pair.
    QTest::newRow("emoji by bytes") << QString::fromUtf8("😀😀😀") << 3 << QString::fromUtf8("😀😀");
    QTest::newRow("pair not split") << QString::fromUtf8("a😀") << 1 << "a";
}

void TestFeedFilters::cutToColumn()
{
    QFETCH(QString, text);
    QFETCH(int, chars);
    QFETCH(QString, cut);
    QCOMPARE(CutToColumn(text, chars), cut);
}

QTEST_GUILESS_MAIN(TestFeedFilters)
#include "tst_feedfilters.moc"
