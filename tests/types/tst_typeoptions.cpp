/*
 * Tests TTypeOptionDlg, a modal dialog that edits one TTypeRecord through named spin boxes, check
 * boxes, colour buttons, a line edit and a slider, with two preview pictures. The tests cover the
 * defaults of a new type, spin ranges, how setRecord and record round-trip user-style input, and
 * how stored values outside a spin box's range are shown and written back. They also check which
 * edits redraw which picture, the colour picker behind a colour button, placement on the work
 * area, and whether the layout fits. Each test builds its own dialog, and tests that send input or
 * compare pictures show it and wait for exposure first.
 */
#include "support/TestPlatform.h"
#include "types/ColorButton.h"
#include "types/TypeOptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QColorDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QHash>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <functional>

namespace {
// Looks up a child by object name anywhere under the dialog. A missing name ends the whole run
// through qFatal, so a renamed control cannot turn into a null dereference inside a check.
template <typename T> T* control(const QWidget& dlg, const char* name)
{
    T* w = dlg.findChild<T*>(QLatin1String(name));
    if (!w)
        qFatal("no control %s", name);
    return w;
}

// Turns the label's pixmap into a QImage so snapshots taken before and after an edit can be
// compared pixel by pixel with !=.
QImage picture(const QWidget& dlg, const char* name)
{
    return control<QLabel>(dlg, name)->pixmap().toImage();
}

// A type unlike the new-type values in every field.
TTypeRecord storedType()
{
    TTypeRecord t;
    t.IDKEY = 7;
    t.LABEL = QStringLiteral("会議");
    t.INITVAL = 5;
    t.SSPAN = 30;
    t.SVAL = 80;
    t.EVAL = 70;
    t.ESPAN = 3;
    // Zero is the lowest value sedClose accepts (0..100), so every number here still lies inside
    // its spin box range.
    t.CLOSEVAL = 0;
    t.TEXTCOLOR = 0x123456;
    t.BGCOLOR = 0xC0FFFF;
    t.HTEXTCOLOR = 0x0000FF;
    t.LINKCOLOR = 0x800080;
    t.R = false;
    t.G = true;
    t.B = true;
    return t;
}

using Edit = std::function<void(QWidget&)>;
} // namespace
// Registers the std::function alias with the meta-type system so it can be a QTest data column and
// be read back with QFETCH.
Q_DECLARE_METATYPE(Edit)

class TestTypeOptions : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void newType();
    void spinRanges_data();
    void spinRanges();
    void shownValuesAndEdits();
    void outOfRangeStoredValues_data();
    void outOfRangeStoredValues();
    void redraws_data();
    void redraws();
    void colourDialog_data();
    void colourDialog();
    void centredOnTheWorkArea();
    void layoutFits();
};

void TestTypeOptions::newType()
{
    TTypeOptionDlg dlg;
    QCOMPARE(dlg.windowTitle(), QStringLiteral("付箋タイプダイアログ"));
    QCOMPARE(dlg.size(), QSize(408, 352));
    QVERIFY(dlg.isModal());
    // A dialog that never had setRecord called reports a value-initialised record with no IDKEY,
    // although its controls show the starting values checked below.
    QCOMPARE(dlg.record(), TTypeRecord{});
    QVERIFY(!dlg.record().IDKEY.has_value());

    QCOMPARE(control<QLineEdit>(dlg, "editLabel")->text(), QString());
    QCOMPARE(control<QSpinBox>(dlg, "sedInit")->value(), 1);
    QCOMPARE(control<QSpinBox>(dlg, "sedSSpan")->value(), 14);
    QCOMPARE(control<QSpinBox>(dlg, "sedSVal")->value(), 60);
    QCOMPARE(control<QSpinBox>(dlg, "sedEVal")->value(), 60);
    QCOMPARE(control<QSpinBox>(dlg, "sedESpan")->value(), 14);
    QCOMPARE(control<QSpinBox>(dlg, "sedClose")->value(), 1);
    QVERIFY(control<QCheckBox>(dlg, "cboxR")->isChecked());
    QVERIFY(control<QCheckBox>(dlg, "cboxG")->isChecked());
    QVERIFY(!control<QCheckBox>(dlg, "cboxB")->isChecked());
    // Colours are compared as packed unsigned numbers; colourDialog shows the packing keeps red in
    // the low byte.
    QCOMPARE(control<TColorButton>(dlg, "colorHeader")->color(), 0x000000u);
    QCOMPARE(control<TColorButton>(dlg, "colorText")->color(), 0x000000u);
    QCOMPARE(control<TColorButton>(dlg, "colorBG")->color(), 0x00FF00u);
    QCOMPARE(control<TColorButton>(dlg, "colorLink")->color(), 0xFF0000u);

    auto* checkEVal = control<QCheckBox>(dlg, "checkEVal");
    QVERIFY(checkEVal->isChecked());
    QCOMPARE(checkEVal->text(), QStringLiteral("終値を表示する"));
    // The slider runs 127..255 and starts at its minimum; shownValuesAndEdits shows that it is not
    // stored in the record.
    auto* track = control<QSlider>(dlg, "TrackBar1");
    QCOMPARE(track->minimum(), 127);
    QCOMPARE(track->maximum(), 255);
    QCOMPARE(track->value(), 127);
    QCOMPARE(track->tickInterval(), 5);
    QVERIFY(track->tickPosition() != QSlider::NoTicks);

    QCOMPARE(picture(dlg, "imagePriority").size(), QSize(360, 65));
    QCOMPARE(picture(dlg, "imageFusen").size(), QSize(180, 77));

    auto* buttons = dlg.findChild<QDialogButtonBox*>();
    QVERIFY(buttons);
    QCOMPARE(buttons->button(QDialogButtonBox::Ok)->text(), QStringLiteral("OK"));
    QCOMPARE(buttons->button(QDialogButtonBox::Cancel)->text(), QStringLiteral("ｷｬﾝｾﾙ"));

    // Every caption and unit the table names is on the dialog.
    QStringList texts;
    // findChildren is recursive, so labels inside composite controls are gathered too.
    for (const QLabel* l : dlg.findChildren<QLabel*>())
        texts << l->text();
    for (const char16_t* caption :
         {u"ラベル", u"初期値", u"初期間隔", u"指定値", u"期間終値", u"終了間隔", u"最終値",
          u"ヘッダテキスト", u"付箋テキスト", u"付箋背景色", u"リンクテキスト"})
        QVERIFY2(texts.contains(QString::fromUtf16(caption)),
                 qPrintable(QString::fromUtf16(caption)));
    // Exact counts, so a unit label that is missing or duplicated fails the test.
    QCOMPARE(texts.count(QStringLiteral("Pt")), 4);
    QCOMPARE(texts.count(QStringLiteral("日")), 2);
}

void TestTypeOptions::spinRanges_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    // Each row names a spin box and the minimum and maximum it must have.
    QTest::newRow("sedInit") << "sedInit" << 1 << 100;
    QTest::newRow("sedSSpan") << "sedSSpan" << 0 << 1000;
    QTest::newRow("sedSVal") << "sedSVal" << 1 << 100;
    QTest::newRow("sedEVal") << "sedEVal" << 1 << 100;
    QTest::newRow("sedESpan") << "sedESpan" << 0 << 1000;
    QTest::newRow("sedClose") << "sedClose" << 0 << 100;
}

void TestTypeOptions::spinRanges()
{
    QFETCH(QString, name);
    QFETCH(int, min);
    QFETCH(int, max);
    TTypeOptionDlg dlg;
    auto* spin = control<QSpinBox>(dlg, qPrintable(name));
    QCOMPARE(spin->minimum(), min);
    QCOMPARE(spin->maximum(), max);
}

void TestTypeOptions::shownValuesAndEdits()
{
    TTypeOptionDlg dlg;
    const TTypeRecord stored = storedType();
    dlg.setRecord(stored);
    dlg.show();
    // Waiting for exposure lets the key, input-method and mouse events below reach a visible
    // widget.
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.record(), stored);
    QCOMPARE(control<QLineEdit>(dlg, "editLabel")->text(), QStringLiteral("会議"));
    QCOMPARE(control<QSpinBox>(dlg, "sedClose")->value(), 0);
    QCOMPARE(control<TColorButton>(dlg, "colorLink")->color(), 0x800080u);
    QVERIFY(!control<QCheckBox>(dlg, "cboxR")->isChecked());

    // Edits as the user makes them.
    auto* label = control<QLineEdit>(dlg, "editLabel");
    // The committed string replaces the selection, so the whole label becomes the new text.
    label->selectAll();
    QInputMethodEvent typed; // Japanese arrives through the input method
    typed.setCommitString(QStringLiteral("定例"));
    QApplication::sendEvent(label, &typed);
    auto* sval = control<QSpinBox>(dlg, "sedSVal");
    sval->selectAll();
    QTest::keyClicks(sval, QStringLiteral("95"));
    // Keys pass through the spin box validator one at a time: 2, 20 and 200 are accepted, but 2000
    // is above the 1000 maximum and is refused.
    auto* espan = control<QSpinBox>(dlg, "sedESpan");
    espan->selectAll();
    QTest::keyClicks(espan, QStringLiteral("2000")); // beyond the range
    // A real click flips R from the stored false to true.
    QTest::mouseClick(control<QCheckBox>(dlg, "cboxR"), Qt::LeftButton);
    // record() reads the control state, so a colour set in code is picked up just like a click.
    control<TColorButton>(dlg, "colorBG")->setColor(0x00FFFF);

    TTypeRecord expected = stored;
    expected.LABEL = QStringLiteral("定例");
    expected.SVAL = 95;
    expected.ESPAN = 200; // the last digit did not fit the range
    expected.R = true;
    expected.BGCOLOR = 0x00FFFF;
    QCOMPARE(dlg.record(), expected);
    // No control edits IDKEY, so the value given to setRecord comes back unchanged.
    QCOMPARE(dlg.record().IDKEY, std::optional<int32_t>(7));

    // Neither the graph switch nor the track bar is part of the type.
    control<QCheckBox>(dlg, "checkEVal")->setChecked(false);
    // 200 lies inside the slider's 127..255 range, so the value does change, yet record() must
    // not.
    control<QSlider>(dlg, "TrackBar1")->setValue(200);
    QCOMPARE(dlg.record(), expected);
}

void TestTypeOptions::outOfRangeStoredValues_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("stored"); // from a database without range checks
    QTest::addColumn<int>("shown");
    // Rows give the value written straight into the record and the clamped value the spin box must
    // show. For example, 150 goes to sedInit's maximum of 100, and 0 goes to its minimum of 1.
    QTest::newRow("initial above") << "sedInit" << 150 << 100;
    QTest::newRow("initial zero") << "sedInit" << 0 << 1;
    QTest::newRow("start span negative") << "sedSSpan" << -3 << 0;
    QTest::newRow("given above") << "sedSVal" << 250 << 100;
    QTest::newRow("end value zero") << "sedEVal" << 0 << 1;
    QTest::newRow("end span above") << "sedESpan" << 5000 << 1000;
    QTest::newRow("last negative") << "sedClose" << -1 << 0;
}

void TestTypeOptions::outOfRangeStoredValues()
{
    QFETCH(QString, name);
    QFETCH(int, stored);
    QFETCH(int, shown);
    TTypeRecord row = storedType();
    // Maps every spin name used by the data rows to the record field it edits, so one test body
    // can corrupt and then check any of the six fields.
    const QHash<QString, int TTypeRecord::*> fields = {
        {"sedInit", &TTypeRecord::INITVAL}, {"sedSSpan", &TTypeRecord::SSPAN},
        {"sedSVal", &TTypeRecord::SVAL},    {"sedEVal", &TTypeRecord::EVAL},
        {"sedESpan", &TTypeRecord::ESPAN},  {"sedClose", &TTypeRecord::CLOSEVAL}};
    row.*fields.value(name) = stored;
    TTypeOptionDlg dlg;
    dlg.setRecord(row);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    auto* spin = control<QSpinBox>(dlg, qPrintable(name));
    QCOMPARE(spin->value(), shown);
    // The remark tooltip quotes the stored number, such as 150, and not the clamped one.
    QCOMPARE(spin->toolTip(), QStringLiteral("保存されている値 %1 は範囲外です").arg(stored));
    // Only the field under test gets a remark; sedSVal is in range in storedType unless it is that
    // field.
    QVERIFY(control<QSpinBox>(dlg, "sedSVal")->toolTip().isEmpty() || name == "sedSVal");

    // Other fields edited, this one untouched: OK writes back what was stored.
    control<QLineEdit>(dlg, "editLabel")->setText(QStringLiteral("定例"));
    QTest::mouseClick(control<QCheckBox>(dlg, "cboxR"), Qt::LeftButton);
    TTypeRecord expected = row;
    expected.LABEL = QStringLiteral("定例");
    expected.R = true;
    QCOMPARE(dlg.record(), expected);

    // Edited, the field takes what the user chose, and the remark goes.
    spin->setFocus();
    spin->selectAll();
    QTest::keyClicks(spin, QStringLiteral("2"));
    expected.*fields.value(name) = 2;
    QCOMPARE(dlg.record(), expected);
    QVERIFY(spin->toolTip().isEmpty());

    // A value in range throughout carries no remark.
    dlg.setRecord(storedType());
    QVERIFY(spin->toolTip().isEmpty());
    QCOMPARE(dlg.record(), storedType());
}

// Each row is an edit applied to a shown dialog, plus whether the graph picture (imagePriority)
// and the sample picture (imageFusen) must change. In the rows below, value fields, checkEVal and
// setLowPriority affect the graph; colours, R/G/B and the slider affect the sample; the label
// affects neither.
void TestTypeOptions::redraws_data()
{
    QTest::addColumn<Edit>("edit");
    QTest::addColumn<bool>("graph");
    QTest::addColumn<bool>("sample");
    // The lambdas copy the name pointer (a string literal) and the value, so the stored Edit stays
    // usable after redraws_data returns.
    const auto spin = [](const char* name, int value) {
        return Edit([=](QWidget& d) { control<QSpinBox>(d, name)->setValue(value); });
    };
    const auto color = [](const char* name, uint32_t value) {
        return Edit([=](QWidget& d) { control<TColorButton>(d, name)->setColor(value); });
    };
    const auto toggle = [](const char* name) {
        return Edit([=](QWidget& d) { control<QCheckBox>(d, name)->toggle(); });
    };
    // Each new value differs from the new-type default (sedInit 1 becomes 40, and so on), so the
    // edit really changes the control.
    QTest::newRow("sedInit") << spin("sedInit", 40) << true << false;
    QTest::newRow("sedSSpan") << spin("sedSSpan", 60) << true << false;
    QTest::newRow("sedSVal") << spin("sedSVal", 90) << true << false;
    QTest::newRow("sedEVal") << spin("sedEVal", 20) << true << false;
    QTest::newRow("sedESpan") << spin("sedESpan", 60) << true << false;
    QTest::newRow("sedClose") << spin("sedClose", 30) << true << false;
    QTest::newRow("checkEVal") << toggle("checkEVal") << true << false;
    // Covers the owner-facing setter, which has no control of its own but still feeds the graph.
    QTest::newRow("low priority from the owner")
        << Edit([](QWidget& d) { static_cast<TTypeOptionDlg&>(d).setLowPriority(30); }) << true
        << false;
    QTest::newRow("colorHeader") << color("colorHeader", 0xFFFFFF) << false << true;
    QTest::newRow("colorText") << color("colorText", 0x0000FF) << false << true;
    QTest::newRow("colorBG") << color("colorBG", 0xFFFFFF) << false << true;
    QTest::newRow("colorLink") << color("colorLink", 0x0000FF) << false << true;
    QTest::newRow("cboxR") << toggle("cboxR") << false << true;
    QTest::newRow("cboxG") << toggle("cboxG") << false << true;
    QTest::newRow("cboxB") << toggle("cboxB") << false << true;
    // 255 is the slider maximum, far from the starting 127.
    QTest::newRow("TrackBar1") << Edit([](QWidget& d) {
        control<QSlider>(d, "TrackBar1")->setValue(255);
    }) << false << true;
    QTest::newRow("label") << Edit([](QWidget& d) {
        control<QLineEdit>(d, "editLabel")->setText(QStringLiteral("x"));
    }) << false << false;
}

void TestTypeOptions::redraws()
{
    QFETCH(Edit, edit);
    QFETCH(bool, graph);
    QFETCH(bool, sample);
    TTypeOptionDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QImage graphBefore = picture(dlg, "imagePriority");
    const QImage sampleBefore = picture(dlg, "imageFusen");
    QVERIFY(!graphBefore.isNull());
    QVERIFY(!sampleBefore.isNull());
    edit(dlg);
    // Compares the picture's change against the expected flag, so both a missing redraw and an
    // unwanted one fail.
    QCOMPARE(picture(dlg, "imagePriority") != graphBefore, graph);
    QCOMPARE(picture(dlg, "imageFusen") != sampleBefore, sample);
}

void TestTypeOptions::colourDialog_data()
{
    QTest::addColumn<bool>("accept");
    QTest::addColumn<uint>("expected");
    // Worked example: the picker is set to red 0xCC, green 0x66, blue 0x33, and the record must
    // then hold 0x3366CC. When cancelled, the default green 0x00FF00 is kept.
    QTest::newRow("chosen") << true << 0x3366CCu;
    QTest::newRow("cancelled") << false << 0x00FF00u;
}

void TestTypeOptions::colourDialog()
{
    QFETCH(bool, accept);
    QFETCH(uint, expected);
    TTypeOptionDlg dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    const QImage sampleBefore = picture(dlg, "imageFusen");
    QString title;
    QColor offered;
    bool answered = false;
    // The click below opens the picker modally and does not return until it closes. This
    // zero-delay timer fires inside the picker's event loop, answers it, and records what it saw
    // through the captured locals, which still exist because the click has not returned.
    QTimer::singleShot(0, this, [&] {
        auto* picker = qobject_cast<QColorDialog*>(QApplication::activeModalWidget());
        if (!picker)
            return; // the click returns at once and the checks below fail
        title = picker->windowTitle();
        offered = picker->currentColor();
        picker->setCurrentColor(QColor(0xCC, 0x66, 0x33));
        accept ? picker->accept() : picker->reject();
        answered = true;
    });
    QTest::mouseClick(control<TColorButton>(dlg, "colorBG"), Qt::LeftButton);
    QVERIFY(answered);
    QCOMPARE(title, QStringLiteral("付箋背景色"));
    // The picker opens with the button's current colour, the default green.
    QCOMPARE(offered, QColor(0, 255, 0));
    QCOMPARE(dlg.record().BGCOLOR, expected);
    // Only an accepted colour redraws the sample.
    QCOMPARE(picture(dlg, "imageFusen") != sampleBefore, accept);
}

void TestTypeOptions::centredOnTheWorkArea()
{
    // The work area is set before the dialog is built, so the constructor positions it from this
    // area.
    TestPlatform platform;
    platform.setWorkAreas({QRect(100, 50, 1000, 800)});
    TTypeOptionDlg dlg;
    // Worked example: the 1000x800 area at (100, 50) has its centre at (600, 450). Subtracting
    // half of 408x352 gives (396, 274).
    QCOMPARE(dlg.pos(), QPoint(100 + 500 - 204, 50 + 400 - 176));
}

// Every caption shows in full inside the dialog and no two controls overlap.
// With KWIL_SHOTS set to a folder, the dialog is also saved there as a picture.
void TestTypeOptions::layoutFits()
{
    TTypeOptionDlg dlg;
    dlg.setRecord(storedType());
    // A nonzero low priority gives the graph something to draw while the layout is measured.
    dlg.setLowPriority(20);
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));

    QList<QWidget*> controls;
    // Keeps direct children of the dialog, plus push buttons at any depth, so OK and Cancel inside
    // the button box are measured.
    for (QWidget* w : dlg.findChildren<QWidget*>()) {
        if (w->parentWidget() != &dlg && !qobject_cast<QPushButton*>(w))
            continue; // parts of composite controls
        // The box itself is skipped because it contains the buttons and would always overlap them.
        if (qobject_cast<QDialogButtonBox*>(w))
            continue;
        controls << w;
    }
    // Guards against the filter above dropping almost everything and letting the checks pass on
    // nothing.
    QVERIFY(controls.size() > 30);
    const QRect inside = dlg.rect();
    for (QWidget* w : controls) {
        QString name = w->objectName();
        // Unnamed labels and buttons are identified in failure messages by their text.
        if (auto* label = qobject_cast<QLabel*>(w); label && name.isEmpty())
            name = label->text();
        if (auto* button = qobject_cast<QAbstractButton*>(w); button && name.isEmpty())
            name = button->text();
        // mapTo gives the rectangle in dialog coordinates, including for buttons nested inside the
        // box.
        const QRect r(w->mapTo(&dlg, QPoint(0, 0)), w->size());
        QVERIFY2(inside.contains(r), qPrintable(name));
        QVERIFY2(w->width() >= w->minimumSizeHint().width(), qPrintable(name));
        QVERIFY2(w->height() >= w->minimumSizeHint().height(), qPrintable(name));
        // Texts need their full width: captions, and "1000" in the span fields.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QAbstractButton*>(w) ||
            qobject_cast<QSpinBox*>(w))
            QVERIFY2(w->width() >= w->sizeHint().width(), qPrintable(name));
    }
    // Each unordered pair is checked once because j starts after i.
    for (int i = 0; i < controls.size(); ++i) {
        for (int j = i + 1; j < controls.size(); ++j) {
            const QRect a(controls[i]->mapTo(&dlg, QPoint(0, 0)), controls[i]->size());
            const QRect b(controls[j]->mapTo(&dlg, QPoint(0, 0)), controls[j]->size());
            QVERIFY2(!a.intersects(b), qPrintable(controls[i]->objectName() + QLatin1Char('/') +
                                                  controls[j]->objectName()));
        }
    }

    // Without the variable no picture is written; mkpath creates missing parent folders.
    const QString shots = qEnvironmentVariable("KWIL_SHOTS");
    if (!shots.isEmpty()) {
        QDir().mkpath(shots);
        QVERIFY(dlg.grab().save(QDir(shots).filePath(QStringLiteral("type-editor.png"))));
    }
}

// QTEST_MAIN creates the application and runs the private slots in order. The moc include is
// needed because the Q_OBJECT class is defined in this .cpp.
QTEST_MAIN(TestTypeOptions)
#include "tst_typeoptions.moc"
