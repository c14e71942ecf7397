/*
 * Drives the feed tab of the options dialog and its per-feed editor against a test database,
 * checking both the widgets and the RSSCONFIG rows they write. Each test gets a fresh platform,
 * database, options host and dialog from init, and the host's user id is set to Me, which saved
 * rows must carry. Modal steps are replaced: setEditorRunner supplies a callback that fills the
 * editor and returns true to accept or false to cancel, and the test platform answers
 * confirmations from a queue that cleanup requires to be empty. Rows are set up by SQL through
 * addRow and read back one column at a time through col.
 */
#include "db/PasswordCipher.h"
#include "feeds/RssOptions.h"
#include "feeds/RssThread.h"
#include "support/TestDatabase.h"
#include "support/TestPlatform.h"
#include "types/Options.h"
#include "types/OptionsTestHost.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

class TestRssOptions : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();
    void pageIsTheFeedTab();
    void dialogControls();
    void addWithDefaults();
    void portText_data();
    void portText();
    void editRowWithoutNewerColumns();
    void cancelChangesNothing();
    void toggleTwiceRestores();
    void deleteAsksWithTitle();
    void gridHintShowsLastError();
    void screenshots();

private:
    // Looks up the TRssPage inside the dialog's feed page on every call; the page must exist, as
    // pageIsTheFeedTab checks.
    TRssPage& page() { return *FDlg->feedPage()->findChild<TRssPage*>(); }
    QString col(const QString& column, int seq);
    int addRow(const QString& title, const QString& user = QStringLiteral("DefaultUser"));

    std::unique_ptr<TestPlatform> FPlatform;
    std::unique_ptr<TestDatabase> FDb;
    std::unique_ptr<TestOptionsHost> FHost;
    std::unique_ptr<TOptionDlg> FDlg;
};

void TestRssOptions::init()
{
    // The platform is created first and destroyed last, so it outlives the dialog that asks it for
    // confirmations.
    FPlatform = std::make_unique<TestPlatform>();
    FDb = std::make_unique<TestDatabase>();
    FHost = std::make_unique<TestOptionsHost>(FDb->module(), FDb->folder());
    FHost->settings().UserID = QStringLiteral("Me");
    FDlg = std::make_unique<TOptionDlg>(*FHost);
}

void TestRssOptions::cleanup()
{
    // Teardown runs in reverse order of creation; the pending-answers check then fails any test
    // that queued a confirmation answer the code never asked for.
    FDlg.reset();
    FHost.reset();
    FDb.reset();
    QVERIFY2(FPlatform->pendingAnswers() == 0, "a confirmation was not asked");
    FPlatform.reset();
}

QString TestRssOptions::col(const QString& column, int seq)
{
    // Returns the first value of the result as text; the column name is pasted in unquoted, so a
    // name that needs quoting, such as INTERVAL, must arrive already quoted.
    return FDb->scalar(
        {QStringLiteral("select %1 from RSSCONFIG where SEQNUM = %2").arg(column).arg(seq)});
}

int TestRssOptions::addRow(const QString& title, const QString& user)
{
    // Inserts only some columns and leaves the rest unset, with DATESPAN 3 and FUSENTYPE 2 so that
    // stored values can be told from the editor's defaults of 7 and 1; the title is pasted into
    // the SQL, so it must not contain a quote.
    FDb->exec(
        {QStringLiteral("insert into RSSCONFIG (USERID, TITLE, FEEDURI, DATESPAN, FUSENTYPE, "
                        "FUSENGROUP, ENABLED) values ('%1', '%2', 'http://e.x/f', 3, 2, 0, 1)")
             .arg(user, title)});
    // The page is reloaded so that its grid and rows() include the new record, and the highest
    // SEQNUM is taken to be that record's.
    page().reload();
    return FDb->scalar({"select max(SEQNUM) from RSSCONFIG"}).toInt();
}

void TestRssOptions::pageIsTheFeedTab()
{
    // Index 3 of the dialog's tabs must be the feed tab.
    QCOMPARE(FDlg->pages()->tabText(3), QStringLiteral("RSSフィード"));
    QVERIFY(FDlg->feedPage()->findChild<TRssPage*>());
    QTableWidget* g = page().gridRss;
    QCOMPARE(g->columnCount(), 4);
    QCOMPARE(g->horizontalHeaderItem(0)->text(), QStringLiteral("有効"));
    QCOMPARE(g->horizontalHeaderItem(2)->text(), QStringLiteral("付箋タイプ"));
    QCOMPARE(g->horizontalHeaderItem(3)->text(), QStringLiteral("グループ"));
    QCOMPARE(g->columnWidth(1), 216);
    QCOMPARE(page().actRssAdd->text(), QStringLiteral("新規登録"));
    QCOMPARE(page().actRssEdit->text(), QStringLiteral("編集"));
    QCOMPARE(page().actRssDelete->text(), QStringLiteral("削除"));
}

void TestRssOptions::dialogControls()
{
    // The two lists fill the type and group combos as value and label pairs; a new editor selects
    // index 0 of each.
    TRssOptionDlg d({{1, QStringLiteral("標準")}, {5, QStringLiteral("フィード")}},
                    {{0, QStringLiteral("未分類")}});
    QCOMPARE(d.windowTitle(), QStringLiteral("RSSフィード"));
    QCOMPARE(d.spinDateSpan->value(), 7);
    QCOMPARE(d.spinDateSpan->maximum(), 100);
    QCOMPARE(d.cboxFusenType->currentIndex(), 0);
    QCOMPARE(d.cboxFusenGroup->currentIndex(), 0);
    QVERIFY(d.checkEnabled->isChecked());
    QVERIFY(!d.checkBasic->isChecked());
    QVERIFY(!d.editUserName->isEnabled());
    QVERIFY(!d.editPassword->isEnabled());
    QCOMPARE(d.editPassword->echoMode(), QLineEdit::Password);
    // Checking basic authentication enables both the name and password fields, and unchecking it
    // disables them again.
    d.checkBasic->setChecked(true);
    QVERIFY(d.editUserName->isEnabled());
    QVERIFY(d.editPassword->isEnabled());
    d.checkBasic->setChecked(false);
    QVERIFY(!d.editUserName->isEnabled());
    QCOMPARE(d.editPort->toolTip(),
             QStringLiteral("ポート番号を指定してください。通常は 80 を指定します。"));
}

void TestRssOptions::addWithDefaults()
{
    // The runner stands in for the modal editor; returning true accepts it.
    page().setEditorRunner([](TRssOptionDlg& d) {
        // On failure QCOMPARE returns from the function it is in, so it is wrapped in an
        // immediately run lambda returning void, leaving the runner free to return bool.
        [&] {
            QCOMPARE(d.windowTitle(), QStringLiteral("RSSフィード情報 新規登録"));
            QCOMPARE(d.editPort->text(), QStringLiteral("80"));
        }();
        d.editTitle->setText(QStringLiteral("ニュース"));
        d.editUri->setText(QStringLiteral("http://e.x/rss"));
        d.editPassword->setText(QStringLiteral("himitsu"));
        return true;
    });
    page().actRssAddExecute();
    QCOMPARE(page().rows().size(), 1);
    const int seq = page().rows()[0].SEQNUM;
    QCOMPARE(col("TITLE", seq), QStringLiteral("ニュース"));
    // USERID comes from the host settings, not from the editor.
    QCOMPARE(col("USERID", seq), QStringLiteral("Me"));
    QCOMPARE(col("ENABLED", seq), QStringLiteral("1"));
    QCOMPARE(col("BASICAUTH", seq), QStringLiteral("0"));
    QCOMPARE(col("DATESPAN", seq), QStringLiteral("7"));
    QCOMPARE(col("PORT", seq), QStringLiteral("80"));
    QCOMPARE(col("\"INTERVAL\"", seq), QStringLiteral("0"));
    QCOMPARE(col("FUSENTYPE", seq), QStringLiteral("1"));
    QCOMPARE(col("FUSENGROUP", seq), QStringLiteral("0"));
    QVERIFY(col("LASTUPDATE", seq).isEmpty());
    // Only the enciphered password is stored.
    const QString stored = col("PASSWD", seq);
    QVERIFY(!stored.contains(QLatin1String("himitsu")));
    // DecryptPassword must recover exactly what the page typed into the password field.
    QCOMPARE(DecryptPassword(stored), QStringLiteral("himitsu"));
    // Column 2 of the grid shows the type's label rather than its number.
    QCOMPARE(page().gridRss->item(0, 2)->text(), QStringLiteral("標準"));
}

void TestRssOptions::portText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("stored");
    // Port text that is not a number, or is empty, is stored as 80.
    QTest::newRow("letters") << "abc"
                             << "80";
    QTest::newRow("empty") << ""
                           << "80";
    QTest::newRow("number") << "8080"
                            << "8080";
}

void TestRssOptions::portText()
{
    QFETCH(QString, text);
    QFETCH(QString, stored);
    // text is captured by reference, which works because the runner runs inside actRssAddExecute
    // while text is still alive.
    page().setEditorRunner([&](TRssOptionDlg& d) {
        d.editPort->setText(text);
        return true;
    });
    page().actRssAddExecute();
    QCOMPARE(col("PORT", page().rows()[0].SEQNUM), stored);
}

void TestRssOptions::editRowWithoutNewerColumns()
{
    // The row belongs to another user and lacks the columns addRow leaves unset, such as port and
    // authentication.
    const int seq = addRow(QStringLiteral("古い"), QStringLiteral("Someone"));
    page().setCurrentRow(0);
    bool shown = false;
    page().setEditorRunner([&](TRssOptionDlg& d) {
        shown = true;
        [&] {
            QCOMPARE(d.windowTitle(), QStringLiteral("RSSフィード情報編集"));
            QCOMPARE(d.editTitle->text(), QStringLiteral("古い"));
            // An unset port shows as empty text in the editor, yet saving stores 80, as checked
            // below.
            QCOMPARE(d.editPort->text(), QString());
            QVERIFY(!d.checkBasic->isChecked());
            QVERIFY(!d.editUserName->isEnabled());
            QCOMPARE(d.editUserName->text(), QString());
            QCOMPARE(d.editPassword->text(), QString());
            QCOMPARE(d.spinDateSpan->value(), 3);
            QCOMPARE(d.cboxFusenType->currentData().toInt(), 2);
        }();
        return true;
    });
    page().actRssEditExecute();
    QVERIFY(shown);
    QCOMPARE(col("PORT", seq), QStringLiteral("80"));
    // Saving rewrites USERID to the current user, while the untouched FUSENTYPE 2 survives.
    QCOMPARE(col("USERID", seq), QStringLiteral("Me"));
    QCOMPARE(col("FUSENTYPE", seq), QStringLiteral("2"));
}

void TestRssOptions::cancelChangesNothing()
{
    const int seq = addRow(QStringLiteral("そのまま"));
    page().setCurrentRow(0);
    // Returning false cancels, so the title typed into the editor must not reach the database.
    page().setEditorRunner([](TRssOptionDlg& d) {
        d.editTitle->setText(QStringLiteral("changed"));
        return false;
    });
    page().actRssEditExecute();
    // The same runner also cancels the add, so no second row appears.
    page().actRssAddExecute();
    QCOMPARE(col("TITLE", seq), QStringLiteral("そのまま"));
    QCOMPARE(FDb->scalar({"select count(*) from RSSCONFIG"}), QStringLiteral("1"));
}

void TestRssOptions::toggleTwiceRestores()
{
    const int seq = addRow(QStringLiteral("t"));
    // Only column 0 holds the enabled check; a click there writes ENABLED straight to the database
    // and updates the check mark.
    page().gridRssCellClick(0, 1); // another column toggles nothing
    QCOMPARE(col("ENABLED", seq), QStringLiteral("1"));
    page().gridRssCellClick(0, 0);
    QCOMPARE(col("ENABLED", seq), QStringLiteral("0"));
    QCOMPARE(page().gridRss->item(0, 0)->checkState(), Qt::Unchecked);
    page().gridRssCellClick(0, 0);
    QCOMPARE(col("ENABLED", seq), QStringLiteral("1"));
    QCOMPARE(page().gridRss->item(0, 0)->checkState(), Qt::Checked);
}

void TestRssOptions::deleteAsksWithTitle()
{
    addRow(QStringLiteral("消す"));
    page().setCurrentRow(0);
    // The queued false answers the delete confirmation, whose text must name the row's title.
    FPlatform->answerNextConfirm(false);
    page().actRssDeleteExecute();
    QCOMPARE(FPlatform->confirmations, QStringList{QStringLiteral("消す を削除しますか？")});
    QCOMPARE(FDb->scalar({"select count(*) from RSSCONFIG"}), QStringLiteral("1"));
    // The second queued answer, true, lets the delete go through and empties both the table and
    // the grid.
    FPlatform->answerNextConfirm(true);
    page().actRssDeleteExecute();
    QCOMPARE(FDb->scalar({"select count(*) from RSSCONFIG"}), QStringLiteral("0"));
    QCOMPARE(page().gridRss->rowCount(), 0);
}

void TestRssOptions::gridHintShowsLastError()
{
    const int seq = addRow(QStringLiteral("壊れた"));
    FDb->exec(
        {QStringLiteral("update RSSCONFIG set FEEDURI = 'nonsense' where SEQNUM = %1").arg(seq)});
    TRssRunSettings s;
    s.Database = FDb->params();
    s.StartTime = TDateTime::fromQDateTime(QDateTime::currentDateTime());
    s.UserID = QStringLiteral("Me");
    // Execute runs the feed job on this thread; Committed shows the run still stored its results,
    // including this row's error.
    TRssThread run(s);
    run.Execute();
    QVERIFY(run.Committed());
    page().reload();
    // After the reload, the tooltip of the title cell must show the import error text.
    QVERIFY2(page().gridRss->item(0, 1)->toolTip().contains(QStringLiteral("取り込みエラー")),
             qPrintable(page().gridRss->item(0, 1)->toolTip()));
}

void TestRssOptions::screenshots()
{
    addRow(QStringLiteral("はてなブックマーク 人気エントリー"));
    addRow(QStringLiteral("社内ニュース"));
    // The second of the two rows is disabled by clicking its enabled cell, so the picture shows
    // both states.
    page().gridRssCellClick(1, 0);
    FDlg->pages()->setCurrentIndex(3);
    FDlg->show();
    // saveShot needs the window to be on screen first.
    QVERIFY(QTest::qWaitForWindowExposed(FDlg.get()));
    saveShot(*FDlg, QStringLiteral("options-feeds.png"));
    page().setCurrentRow(0);
    page().setEditorRunner([](TRssOptionDlg& d) {
        d.checkBasic->setChecked(true);
        d.editUserName->setText(QStringLiteral("yamada"));
        d.editPassword->setText(QStringLiteral("secret"));
        d.editTitleFilter->setText(QStringLiteral("セール \"新製品 発表\""));
        d.editCatFilter->setText(QStringLiteral("ニュース, 技術"));
        d.show();
        // The runner must return bool, so a failed wait only warns here instead of failing the
        // test.
        if (!QTest::qWaitForWindowExposed(&d))
            qWarning("the editor was not shown");
        saveShot(d, QStringLiteral("rss-option-dialog.png"));
        // Returning false cancels the editor, so the filled-in fields are never saved.
        return false;
    });
    page().actRssEditExecute();
    FDlg->hide();
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(TestRssOptions)
#include "tst_rssoptions.moc"
