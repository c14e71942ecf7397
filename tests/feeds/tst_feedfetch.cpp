#include "feeds/FeedFetch.h"

#include <QtTest>

class TestFeedFetch : public QObject
{
    Q_OBJECT
private slots:
    void composeAddress_data();
    void composeAddress();
};

void TestFeedFetch::composeAddress_data()
{
    QTest::addColumn<QString>("uri");
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::newRow("plain") << "http://e.x/feed.xml"
                           << "http://e.x/feed.xml"
                           << ""
                           << "";
    QTest::newRow("port, query; fragment dropped") << "http://e.x:8080/a/b.rdf?x=1&y=2#top"
                                                   << "http://e.x:8080/a/b.rdf?x=1&y=2"
                                                   << ""
                                                   << "";
    // https keeps its own default port (443): the scheme decides, not 80.
    QTest::newRow("https without port") << "https://e.x/atom"
                                        << "https://e.x/atom"
                                        << ""
                                        << "";
    QTest::newRow("https with port") << "https://e.x:8443/atom"
                                     << "https://e.x:8443/atom"
                                     << ""
                                     << "";
    QTest::newRow("credentials left out") << "http://bob:s%40cret@e.x/f"
                                          << "http://e.x/f"
                                          << "bob"
                                          << "s@cret";
    QTest::newRow("blanks around") << "  http://e.x/f  "
                                   << "http://e.x/f"
                                   << ""
                                   << "";
    QTest::newRow("no scheme") << "e.x/feed.xml"
                               << ""
                               << ""
                               << "";
    QTest::newRow("no host") << "http:///feed.xml"
                             << ""
                             << ""
                             << "";
    QTest::newRow("empty") << ""
                           << ""
                           << ""
                           << "";
}

void TestFeedFetch::composeAddress()
{
    QFETCH(QString, uri);
    QString user, password;
    QTEST(ComposeFeedAddress(uri, &user, &password), "address");
    QTEST(user, "user");
    QTEST(password, "password");
}

QTEST_GUILESS_MAIN(TestFeedFetch)
#include "tst_feedfetch.moc"
