/*
 * Tests note printing by rendering TPrintNote values to A4 PDFs with QPrinter and reading them
 * back with the pdftotext tool. Its layout text is used for contents and page counts, and its word
 * boxes for positions. sample supplies a note with a title, facts and four body lines. print
 * writes a note to a numbered file in a per-test temporary folder, and pdfText, pdfWords and
 * pdfPages parse the result. The later tests go through a TFusenForm: PrintNoteOf builds the note
 * from the window, and actPrintExecute opens a print dialog that a zero-delay timer answers once
 * it shows.
 */
#include "NoteFixture.h"
#include "notes/FusenPrint.h"

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

// Printing a note, checked on the PDF it makes: the texts, the columns, the
// pages, and a page that measures the same whatever the resolution.
class TestFusenPrint : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void dateText_data();
    void dateText();
    void headerAndFacts_data();
    void headerAndFacts();
    void columns_data();
    void columns();
    void longLineStaysOnThePaper();
    void secondPageStartsAtTheTop();
    void fullPageLeavesNoEmptyPage();
    void emptyBody();
    void sameSizeAtAnyResolution();
    void fromTheWindow();
    void unknownGroupPrintsNothing();
    void cancelledDialogPrintsNothing();
    void printToFileThroughTheDialog();

private:
    // One word from pdftotext -bbox, in PDF points from the top left of its page. page counts from
    // 1, y is the top of the word and right is its xMax.
    struct Word
    {
        int page;
        double x;
        double y;
        double right;
        QString text;
    };
    NoteFixture* F = nullptr;
    QTemporaryDir* FDir = nullptr;
    static TPrintNote sample();
    QString print(const TPrintNote& n, int resolution = 1200);
    static QString pdfText(const QString& pdf);
    static QList<Word> pdfWords(const QString& pdf);
    static int pdfPages(const QString& pdf);
};

// Whether the extracted text holds s, both read alike (full-width colons).
static bool has(const QString& text, const QString& s)
{
    // Only s is normalised here. text must already be normalised, as pdfText and pdfWords return
    // it.
    return text.contains(s.normalized(QString::NormalizationForm_KC));
}

void TestFusenPrint::initTestCase()
{
    // Every test reads its PDF through pdftotext, so the run stops at once if the tool is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        QFAIL("pdftotext (poppler-utils) is needed");
}

void TestFusenPrint::init()
{
    F = new NoteFixture;
    FDir = new QTemporaryDir;
}

void TestFusenPrint::cleanup()
{
    // Deleting FDir removes every PDF of the test. init makes a new one before the next test.
    delete FDir;
    delete F;
    F = nullptr;
}

TPrintNote TestFusenPrint::sample()
{
    TPrintNote n;
    n.title = QStringLiteral("会議の準備");
    // The header tests expect this start as 2009/09/01 10:00:00.
    n.start = TDateTime::fromDate(2009, 9, 1, 10, 0);
    n.typeName = QStringLiteral("仕事");
    n.groupName = QStringLiteral("未分類");
    n.headerColor = QColor(255, 200, 200);
    n.headerTextColor = Qt::black;
    // Latin text from a Latin font: digits in a Latin run of the CJK font
    // reach the PDF as glyphs that text extraction cannot map back.
    n.font = QFont(QStringLiteral("DejaVu Sans"), 10);
    // The empty third line stands for a blank row in the body. The text checks skip it.
    n.lines = QStringList{QStringLiteral("資料を印刷する"), QStringLiteral("Room booking"),
                          QString(), QStringLiteral("議事録テンプレート")};
    return n;
}

QString TestFusenPrint::print(const TPrintNote& n, int resolution)
{
    // serial runs across all tests of the run, so every PDF, and every kept copy, gets its own
    // name.
    static int serial = 0;
    const QString path = FDir->filePath(QStringLiteral("note%1.pdf").arg(++serial));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageSize(QPageSize(QPageSize::A4));
    // The resolution set here wins over HighResolution. Its default of 1200 is what
    // sameSizeAtAnyResolution compares 300 against.
    printer.setResolution(resolution);
    // No margins of the printer's own, so the positions below are the layout's.
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    PrintNote(printer, n);
    // For looking at the pages: KWIL_KEEP_PDF=folder keeps a copy of each.
    const QString keep = qEnvironmentVariable("KWIL_KEEP_PDF");
    if (!keep.isEmpty())
        QFile::copy(path, keep + QStringLiteral("/%1-%2.pdf")
                                     .arg(QString::fromLatin1(QTest::currentTestFunction()))
                                     .arg(serial));
    return path;
}

QString TestFusenPrint::pdfText(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    // waitForFinished gives up after 30 seconds by default. A failed run leaves empty output,
    // which then fails the checks that follow.
    p.waitForFinished();
    // The CJK font's glyph for 日 also stands for the Kangxi radical ⽇, which
    // extraction may report; both read the same after normalisation.
    return QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

int TestFusenPrint::pdfPages(const QString& pdf)
{
    // pdftotext ends every page with a form feed.
    return pdfText(pdf).count(QChar(0x0c));
}

QList<TestFusenPrint::Word> TestFusenPrint::pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished();
    const QString html =
        QString::fromUtf8(p.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    // One pattern matches both page starts and words. For a "<page " match the four groups are
    // empty, and the loop tells the two apart by the captured text.
    static const QRegularExpression tag(
        QStringLiteral("<page |<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" "
                       "xMax=\"([0-9.]+)\"[^>]*>([^<]*)</word>"));
    QList<Word> words;
    // Stays 0 until the first page tag, so words on the first page get 1.
    int page = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(QLatin1String("<page"))) {
            ++page;
            continue;
        }
        words << Word{page, m.captured(1).toDouble(), m.captured(2).toDouble(),
                      m.captured(3).toDouble(), m.captured(4)};
    }
    return words;
}

void TestFusenPrint::dateText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    // A value with a time of day prints with seconds; a midnight value prints as the date alone.
    QTest::newRow("with time") << TDateTime::fromDate(2009, 9, 1, 10, 5, 7).value
                               << QStringLiteral("2009/09/01 10:05:07");
    QTest::newRow("midnight") << TDateTime::fromDate(2009, 12, 24).value
                              << QStringLiteral("2009/12/24");
}

void TestFusenPrint::dateText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(PrintDateText(TDateTime(value)), text);
}

void TestFusenPrint::headerAndFacts_data()
{
    QTest::addColumn<bool>("withEnd");
    QTest::newRow("no end") << false;
    QTest::newRow("with end") << true;
}

void TestFusenPrint::headerAndFacts()
{
    QFETCH(bool, withEnd);
    TPrintNote n = sample();
    if (withEnd)
        n.end = TDateTime::fromDate(2009, 9, 3);
    const QString text = pdfText(print(n));
    // The header line carries the program name and version ahead of the title.
    QVERIFY2(has(text, QStringLiteral("Kwil! Version 1.1")), qPrintable(text));
    QVERIFY(has(text, QStringLiteral("会議の準備")));
    QVERIFY(has(text, QStringLiteral("付箋タイプ：仕事")));
    QVERIFY(has(text, QStringLiteral("グループ：未分類")));
    if (withEnd) {
        // With an end date the start gets its own label and the end follows. Without one, the
        // single date gets the other label and neither start nor end label appears.
        QVERIFY(has(text, QStringLiteral("開始日：2009/09/01 10:00:00")));
        QVERIFY(has(text, QStringLiteral("終了日：2009/09/03")));
        QVERIFY(!has(text, QStringLiteral("指定日時")));
    } else {
        QVERIFY(has(text, QStringLiteral("指定日時：2009/09/01 10:00:00")));
        QVERIFY(!has(text, QStringLiteral("終了日")));
        QVERIFY(!has(text, QStringLiteral("開始日")));
    }
    for (const QString& line : {QStringLiteral("資料を印刷する"), QStringLiteral("Room booking"),
                                QStringLiteral("議事録テンプレート")})
        QVERIFY2(has(text, line), qPrintable(line));
    // The body follows the facts, in its own order.
    QVERIFY(text.indexOf(QStringLiteral("グループ")) <
            text.indexOf(QStringLiteral("資料を印刷する")));
    QVERIFY(text.indexOf(QStringLiteral("資料を印刷する")) <
            text.indexOf(QStringLiteral("議事録")));
    // A fresh print for the page count: the sample fits on one page.
    QCOMPARE(pdfPages(print(n)), 1);
}

void TestFusenPrint::columns_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("columns");
    // A4 at 600 dpi is 4960 units wide, 4160 between the margins; a kana of
    // the 10-point font is 83 units wide.
    QTest::newRow("short lines: four") << QStringLiteral("L%1 abc") << 4;
    // 12 kana take 12 × 83 = 996 units plus the label, so three fit in 4160 but not four. 20 kana
    // take 1660 and two fit; 30 take 2490 and only one fits.
    QTest::newRow("a third of the width: three")
        << QStringLiteral("L%1 ") + QStringLiteral("あいうえおかきくけこさし") << 3;
    QTest::newRow("half the width: two")
        << QStringLiteral("L%1 ") + QStringLiteral("あいうえおかきくけこ").repeated(2) << 2;
    QTest::newRow("wider: one") << QStringLiteral("L%1 ") +
                                       QStringLiteral("あいうえおかきくけこ").repeated(3)
                                << 1;
}

void TestFusenPrint::columns()
{
    QFETCH(QString, line);
    QFETCH(int, columns);
    TPrintNote n = sample();
    n.lines.clear();
    // 200 lines, L000 to L199, are more than one column holds, so page 1 shows every column the
    // layout makes.
    for (int i = 0; i < 200; ++i)
        n.lines << line.arg(i, 3, 10, QLatin1Char('0'));
    QSet<int> xs;
    // Columns are counted as the distinct left edges of words that begin a line's "L" label.
    // Rounding merges sub-point differences.
    for (const Word& w : pdfWords(print(n)))
        if (w.page == 1 && w.text.startsWith(QLatin1Char('L')))
            xs.insert(qRound(w.x));
    QCOMPARE(xs.size(), columns);
}

void TestFusenPrint::longLineStaysOnThePaper()
{
    TPrintNote n = sample();
    // Thirty repeats make one line many times the printable width. It must wrap, keeping both its
    // first and its last word on the paper.
    n.lines = {QStringLiteral("始め") + QStringLiteral("長い行の文章が続きます。").repeated(30) +
               QStringLiteral("終わり")};
    const QString pdf = print(n);
    const QString text = pdfText(pdf);
    QVERIFY(has(text, QStringLiteral("始め")));
    QVERIFY2(has(text, QStringLiteral("終わり")), qPrintable(text));
    // A4 is 595 points wide; the right margin is 400/600 inch = 48 points.
    for (const Word& w : pdfWords(pdf))
        QVERIFY2(w.right <= 595 - 48 + 1, qPrintable(w.text));
}

void TestFusenPrint::secondPageStartsAtTheTop()
{
    TPrintNote n = sample();
    n.lines.clear();
    // 400 short lines are more than page 1 holds under the sample's header and facts.
    for (int i = 0; i < 400; ++i)
        n.lines << QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
    const QString pdf = print(n);
    const QList<Word> words = pdfWords(pdf);
    QVERIFY(pdfPages(pdf) >= 2);
    // Lines in order: page 1 fills its four columns, page 2 goes on from there.
    double firstTop1 = 1e9, firstTop2 = 1e9;
    QString firstOnPage2;
    int last1 = -1;
    for (const Word& w : words) {
        if (!w.text.startsWith(QLatin1Char('L')))
            continue;
        if (w.page == 1) {
            firstTop1 = std::min(firstTop1, w.y);
            last1 = std::max(last1, w.text.mid(1).toInt());
        } else if (w.page == 2) {
            // The topmost L word on page 2 wins, and on a tie the smaller label. The zero padding
            // makes string order match number order, so this finds the first line of the first
            // column.
            if (w.y < firstTop2 || (w.y == firstTop2 && firstOnPage2 > w.text)) {
                firstTop2 = w.y;
                firstOnPage2 = w.text;
            }
        }
    }
    QCOMPARE(firstOnPage2, QStringLiteral("L%1").arg(last1 + 1, 3, 10, QLatin1Char('0')));
    // The top margin is 400/600 inch = 48 points; page 1's body starts below the facts.
    QVERIFY2(firstTop2 >= 48 - 1 && firstTop2 < 60, qPrintable(QString::number(firstTop2)));
    // Page 1's body starts more than 50 points lower, under the title and facts.
    QVERIFY(firstTop1 > firstTop2 + 50);
    // No line is lost or printed twice.
    int count = 0;
    for (const Word& w : words)
        count += w.text.startsWith(QLatin1Char('L')) ? 1 : 0;
    // 400 labels in all across the pages: each line appears once.
    QCOMPARE(count, 400);
}

void TestFusenPrint::fullPageLeavesNoEmptyPage()
{
    TPrintNote n = sample();
    n.lines.clear();
    for (int i = 0; i < 400; ++i)
        n.lines << QStringLiteral("L%1").arg(i, 3, 10, QLatin1Char('0'));
    int onFirstPage = 0;
    for (const Word& w : pdfWords(print(n)))
        onFirstPage += w.page == 1 && w.text.startsWith(QLatin1Char('L')) ? 1 : 0;
    QVERIFY(onFirstPage > 100);
    // Exactly what fitted on page 1 must still make one page. One more line must start a second
    // page, with no empty page added either way.
    n.lines = n.lines.mid(0, onFirstPage);
    QCOMPARE(pdfPages(print(n)), 1);
    n.lines << QStringLiteral("L999");
    QCOMPARE(pdfPages(print(n)), 2);
}

void TestFusenPrint::emptyBody()
{
    TPrintNote n = sample();
    n.lines.clear();
    const QString pdf = print(n);
    const QString text = pdfText(pdf);
    QVERIFY(has(text, QStringLiteral("会議の準備")));
    // The facts are printed even when the body has no lines.
    QVERIFY(has(text, QStringLiteral("指定日時：")));
    QVERIFY(!has(text, QStringLiteral("資料")));
    QCOMPARE(pdfPages(pdf), 1);
}

void TestFusenPrint::sameSizeAtAnyResolution()
{
    TPrintNote n = sample();
    // The same note at 300 and at 1200 dpi must give the same words, in the same order, within 1.5
    // points of each other.
    const QList<Word> low = pdfWords(print(n, 300));
    const QList<Word> high = pdfWords(print(n, 1200));
    QCOMPARE(low.size(), high.size());
    QVERIFY(!low.isEmpty());
    for (int i = 0; i < low.size(); ++i) {
        QCOMPARE(low[i].text, high[i].text);
        QVERIFY2(qAbs(low[i].x - high[i].x) < 1.5 && qAbs(low[i].y - high[i].y) < 1.5,
                 qPrintable(low[i].text));
    }
    // The title bar starts at the margin: 420/600 inch in.
    for (const Word& w : high)
        if (w.text == QStringLiteral("会議の準備"))
            QVERIFY2(qAbs(w.x - 420 * 72.0 / 600) < 2, qPrintable(QString::number(w.x)));
}

void TestFusenPrint::fromTheWindow()
{
    F->addGroup(4, QStringLiteral("買い物"), true);
    NoteFixture::Note note;
    note.title = QStringLiteral("題名");
    note.memo = QStringLiteral("牛乳\r\nパン");
    note.group = 4;
    note.type = F->constType(50);
    const int32_t id = F->addNote(note);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    w->EnterEditMode();
    // In edit mode the first body line is the title and the rest are the memo. PrintNoteOf takes
    // this edited text and leaves edit mode.
    w->Body()->setPlainText(QStringLiteral("新しい題名\n牛乳\nパン\n卵"));
    const TPrintNote n = PrintNoteOf(*w);
    QVERIFY(!w->IsEditMode());
    QCOMPARE(n.title, QStringLiteral("新しい題名"));
    QCOMPARE(n.lines,
             (QStringList{QStringLiteral("牛乳"), QStringLiteral("パン"), QStringLiteral("卵")}));
    // The name the fixture gives constType(50).
    QCOMPARE(n.typeName, QStringLiteral("P50"));
    QCOMPARE(n.groupName, QStringLiteral("買い物"));
    QCOMPARE(n.headerColor, w->headerColor());
    QCOMPARE(n.start, w->StartTime());
    const QString text = pdfText(print(n));
    QVERIFY(has(text, QStringLiteral("新しい題名")));
    QVERIFY(has(text, QStringLiteral("卵")));
}

void TestFusenPrint::unknownGroupPrintsNothing()
{
    const int32_t id = F->addNote(QStringLiteral("迷子"), 50);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    // 77 names no group the fixture added, so PrintNoteOf throws EGroupError.
    w->FGroupID = 77;
    QVERIFY_THROWS_EXCEPTION(EGroupError, PrintNoteOf(*w));
}

void TestFusenPrint::cancelledDialogPrintsNothing()
{
    const int32_t id = F->addNote(QStringLiteral("取消"), 50);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    w->EnterEditMode();
    bool seen = false;
    // The print dialog is modal and actPrintExecute waits inside it. The zero-delay timer fires
    // from the dialog's own event loop, once the dialog is the active modal widget.
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        QVERIFY(dlg);
        seen = true;
        // Cancelling must print nothing and report no error.
        QMetaObject::invokeMethod(dlg, "reject");
    });
    w->actPrintExecute();
    QVERIFY(seen);
    QVERIFY(F->P.errors.isEmpty());
}

// The whole command on a machine without printers: the print dialog's own
// "print to file" makes a PDF of the note.
void TestFusenPrint::printToFileThroughTheDialog()
{
    const int32_t id = F->addNote(QStringLiteral("ファイルへ"), 50);
    TFusenForm* w = F->desktop().OpenNoteByKey(id);
    QVERIFY(w);
    w->Body()->setPlainText(QStringLiteral("紙の代わりに"));
    const QString path = FDir->filePath(QStringLiteral("dialog.pdf"));
    QString problem = QStringLiteral("no print dialog");
    QTimer::singleShot(0, this, [&] {
        auto* dlg = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget());
        if (!dlg)
            return;
        problem = QStringLiteral("no print-to-file choice");
        for (auto* combo : dlg->findChildren<QComboBox*>()) {
            for (int i = 0; i < combo->count(); ++i) {
                // The print dialog lists PDF output among its printers. Choosing it clears
                // problem, and problem stays set if no such entry exists.
                if (combo->itemText(i).contains(QLatin1String("PDF"))) {
                    combo->setCurrentIndex(i);
                    problem.clear();
                }
            }
        }
        for (auto* edit : dlg->findChildren<QLineEdit*>()) {
            // The output path field is the line edit named "filename".
            if (edit->objectName() == QLatin1String("filename"))
                edit->setText(path);
        }
        // Accepting prints the note to the chosen file before actPrintExecute returns.
        dlg->accept();
    });
    w->actPrintExecute();
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(F->P.errors.isEmpty());
    // The file exists only if the window's own print command wrote it through the dialog.
    QVERIFY(QFile::exists(path));
    const QString text = pdfText(path);
    QVERIFY2(has(text, QStringLiteral("ファイルへ")), qPrintable(text));
    QVERIFY(has(text, QStringLiteral("紙の代わりに")));
}

QTEST_MAIN(TestFusenPrint)
#include "tst_fusenprint.moc"
