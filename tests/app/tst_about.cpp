/*
 * Tests the about box from several sides: the markup lines and the text a reader actually sees,
 * the link click, closing on clicks elsewhere, its window flags and layout, and the main form's
 * tray entry that opens it. Each test that runs the dialog modally queues its clicks with a zero
 * timer so they land inside exec's event loop. A guard timer ends the dialog with its own code, so
 * a box that fails to close shows up as a failed compare rather than a hang.
 */
#include "KwilVersion.h"
#include "app/About.h"
#include "app/Main.h"
#include "db/DBModFusen.h"
#include "support/TestPlatform.h"

#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTimer>

// The about box: its text from the build's version record, the link opened
// through the shell seam, and any click closing it.
class TestAbout : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void markupLines();
    void shownText();
    void linkOpensAndCloses();
    void anyClickCloses_data();
    void anyClickCloses();
    void toolWindowOnTop();
    void trayEntryOpensTheBox();

private:
    // Collects in opened each URL the dialog hands to the platform; tests clear it before they
    // build a dialog.
    TestPlatform P;
    // The point of the label over the link, found as a user would: where
    // the pointer turns into a hand.
    static QPoint linkPoint(QLabel* label);
};

void TestAbout::markupLines()
{
    const QStringList lines = TAboutDlg::InfoLines();
    const QString url = QString::fromUtf8(kwil_version::SupportUrl);
    QCOMPARE(lines, (QStringList{
                        QStringLiteral("<P align=\"center\">"),
                        QStringLiteral("<B>Kwil!</B><BR><BR>"),
                        QStringLiteral("付箋形式のToDo管理ソフト<BR>"),
                        QStringLiteral("Version: 1.1.2.64<BR>"),
                        QStringLiteral("<BR>"),
                        QStringLiteral("サポートページ: <A href=\"%1\">%1</A><BR>").arg(url),
                        QString::fromUtf8(kwil_version::LegalCopyright) + QStringLiteral("<BR>"),
                        QStringLiteral("</P>"),
                    }));
    QVERIFY(url.startsWith(QLatin1String("https://")));
    QVERIFY(!QString::fromUtf8(kwil_version::LegalCopyright).isEmpty());
}

void TestAbout::shownText()
{
    TAboutDlg dlg;
    // The label holds the lines joined by newlines; the parse below checks what the HTML renders
    // to, not the source.
    QCOMPARE(dlg.lavelInfo->text(), TAboutDlg::InfoLines().join(QLatin1Char('\n')));
    QTextDocument doc;
    doc.setHtml(dlg.lavelInfo->text());
    QStringList shown;
    QTextBlock b = doc.begin();
    QVERIFY(b.isValid());
    QCOMPARE(b.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QVERIFY(b.begin().fragment().charFormat().fontWeight() >= QFont::Bold);
    // Each BR break may come out of the plain-text export either as U+2028 or as a newline; one
    // piece after the first split means the second form applies.
    shown = doc.toPlainText().split(QChar(0x2028));
    if (shown.size() == 1)
        shown = doc.toPlainText().split(QLatin1Char('\n'));
    // Only the trailing empty lines left by the closing paragraph are dropped; the inner blank
    // lines are the double BR gaps and stay.
    while (!shown.isEmpty() && shown.last().trimmed().isEmpty())
        shown.removeLast();
    for (QString& s : shown)
        s = s.trimmed();
    QCOMPARE(shown,
             (QStringList{
                 QStringLiteral("Kwil!"),
                 QString(),
                 QStringLiteral("付箋形式のToDo管理ソフト"),
                 QStringLiteral("Version: 1.1.2.64"),
                 QString(),
                 QStringLiteral("サポートページ: ") + QString::fromUtf8(kwil_version::SupportUrl),
                 QString::fromUtf8(kwil_version::LegalCopyright),
             }));
    QVERIFY(!dlg.imageIcon->pixmap().isNull());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("バージョン情報"));
}

QPoint TestAbout::linkPoint(QLabel* label)
{
    // The pointer moves over a grid 3 pixels wide and 2 high so that the label updates its cursor
    // at each spot; the first spot with a hand is the link's left edge, and x + 3 moves a little
    // into it.
    for (int y = 2; y < label->height(); y += 2) {
        for (int x = 2; x < label->width(); x += 3) {
            QTest::mouseMove(label, QPoint(x, y));
            if (label->cursor().shape() == Qt::PointingHandCursor)
                return QPoint(x + 3, y);
        }
    }
    // A negative point tells the caller that no link was found.
    return QPoint(-1, -1);
}

void TestAbout::linkOpensAndCloses()
{
    P.opened.clear();
    TAboutDlg dlg;
    QPoint at(-1, -1);
    // The click is queued before exec, so it runs once the dialog's own event loop is going.
    QTimer::singleShot(0, this, [&] {
        at = linkPoint(dlg.lavelInfo);
        if (at.x() < 0) {
            dlg.done(42); // no link found: fail below, never hang
            return;
        }
        QTest::mouseClick(dlg.lavelInfo, Qt::LeftButton, Qt::NoModifier, at);
    });
    QTimer guard;
    guard.setSingleShot(true);
    // The 20-second allowance covers the slow pointer scan; code 43 is neither Rejected nor 42, so
    // each way of failing is told apart.
    connect(&guard, &QTimer::timeout, &dlg, [&] { dlg.done(43); });
    guard.start(20000);
    const int result = dlg.exec();
    QVERIFY2(at.x() >= 0, "no link under the pointer anywhere on the label");
    // The link click both opens the support page and closes the box as rejected.
    QCOMPARE(result, int(QDialog::Rejected));
    QCOMPARE(P.opened, QStringList{QString::fromUtf8(kwil_version::SupportUrl)});
}

void TestAbout::anyClickCloses_data()
{
    QTest::addColumn<QString>("where");
    QTest::newRow("window") << "window";
    QTest::newRow("icon") << "icon";
    QTest::newRow("label text") << "label";
}

void TestAbout::anyClickCloses()
{
    QFETCH(QString, where);
    P.opened.clear();
    TAboutDlg dlg;
    // (5, 100) is on the dialog below the icon, (20, 20) is inside the icon, and (130, 6) is on
    // the label's first text line, away from the link.
    QTimer::singleShot(0, this, [&] {
        if (where == QLatin1String("window"))
            QTest::mouseClick(&dlg, Qt::LeftButton, Qt::NoModifier, QPoint(5, 100));
        else if (where == QLatin1String("icon"))
            QTest::mouseClick(dlg.imageIcon, Qt::LeftButton, Qt::NoModifier, QPoint(20, 20));
        else
            QTest::mouseClick(dlg.lavelInfo, Qt::LeftButton, Qt::NoModifier, QPoint(130, 6));
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, &dlg, [&] { dlg.done(43); });
    guard.start(5000);
    QCOMPARE(dlg.exec(), int(QDialog::Rejected));
    // A click anywhere but on the link opens nothing.
    QVERIFY(P.opened.isEmpty());
}

void TestAbout::toolWindowOnTop()
{
    TAboutDlg dlg;
    // The window type is masked out of the flags, so the on-top hint checked next does not disturb
    // the compare.
    QCOMPARE(dlg.windowFlags() & Qt::WindowType_Mask, Qt::Tool);
    QVERIFY(dlg.windowFlags() & Qt::WindowStaysOnTopHint);
    QCOMPARE(dlg.imageIcon->geometry(), QRect(12, 12, 53, 49));
    // At least its own measures, and large enough for the whole text.
    QCOMPARE(dlg.lavelInfo->pos(), QPoint(76, 12));
    // The box keeps at least its designed measures, and the label is never smaller than its text
    // needs.
    QVERIFY(dlg.lavelInfo->width() >= 260 && dlg.lavelInfo->height() >= 101);
    QVERIFY(dlg.width() >= 349 && dlg.height() >= 126);
    QVERIFY(dlg.lavelInfo->width() >= dlg.lavelInfo->sizeHint().width());
    QVERIFY(dlg.lavelInfo->height() >= dlg.lavelInfo->sizeHint().height());
    QVERIFY(dlg.rect().contains(dlg.lavelInfo->geometry()));
}

// The tray menu entry runs the box modally; the queued lambda runs inside that modal loop, finds
// the dialog as the active modal widget, notes its title and closes it with a click.
void TestAbout::trayEntryOpensTheBox()
{
    TdbmNotes db;
    TMainForm form(db);
    QVERIFY(form.popAbout);
    QCOMPARE(form.popAbout->text(), QStringLiteral("バージョン情報"));
    QVERIFY(form.popAbout->isEnabled());
    QString shown;
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<TAboutDlg*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        shown = dlg->windowTitle();
        QTest::mouseClick(dlg, Qt::LeftButton, Qt::NoModifier, QPoint(5, 100));
    });
    QTimer guard;
    guard.setSingleShot(true);
    connect(&guard, &QTimer::timeout, this, [] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
            dlg->done(43);
    });
    guard.start(5000);
    form.popAbout->trigger();
    // A guard still running means the click closed the box and the guard never had to.
    QVERIFY(guard.isActive());
    QCOMPARE(shown, QStringLiteral("バージョン情報"));
    // No modal window is left behind once the entry's action returns.
    QVERIFY(!QApplication::activeModalWidget());
}

QTEST_MAIN(TestAbout)
#include "tst_about.moc"
