/*
 * Builds the copy dialog on top of TDateDialog's start and end panels, adding six step spin boxes,
 * a copy count and a split option, and runs the copy command. ExecuteCopy leaves edit mode and
 * stores the note, then fills the dialog from the note and centres it on the primary work area. On
 * OK it hands CopyNote the count, the split flag, the step from GetIncrement and both dates. The
 * desktop and the note's key are taken before the box opens, so the copies do not need the window
 * once it closes.
 */
#include "notes/CopyDlg.h"

#include "notes/Desktop.h"
#include "notes/Fusen.h"
#include "notes/NoteCopy.h"
#include "platform/Platform.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// Every spin box here stops at 999. The steps start at 0, and the count starts at 1, so at least
// one copy is always asked for.
QSpinBox* spin(QWidget* parent, const char* name, int min, int value)
{
    auto* s = new QSpinBox(parent);
    s->setObjectName(QString::fromLatin1(name));
    s->setRange(min, 999);
    s->setValue(value);
    return s;
}

} // namespace

TCopyDialog::TCopyDialog(QWidget* parent) : TDateDialog(parent)
{
    setObjectName(QStringLiteral("CopyDialog"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("付箋コピー"));

    auto* frame = new QGroupBox(QStringLiteral("日付増分値"), this);
    editYear = spin(frame, "editYear", 0, 0);
    editMonth = spin(frame, "editMonth", 0, 0);
    editDay = spin(frame, "editDay", 0, 0);
    editHour = spin(frame, "editHour", 0, 0);
    editMinute = spin(frame, "editMinute", 0, 0);
    editSecond = spin(frame, "editSecond", 0, 0);
    auto* grid = new QGridLayout(frame);
    const QList<QPair<QSpinBox*, QString>> steps{
        {editYear, QStringLiteral("年")},   {editMonth, QStringLiteral("月")},
        {editDay, QStringLiteral("日")},    {editHour, QStringLiteral("時")},
        {editMinute, QStringLiteral("分")}, {editSecond, QStringLiteral("秒")}};
    // Two rows of three, each box followed by its label: row i / 3, column (i % 3) * 2. For
    // example, the minute step (i = 4) lands in row 1, column 2, with its label in column 3.
    for (int i = 0; i < steps.size(); ++i) {
        grid->addWidget(steps[i].first, i / 3, (i % 3) * 2);
        grid->addWidget(new QLabel(steps[i].second, frame), i / 3, (i % 3) * 2 + 1);
    }

    editCount = spin(this, "editCount", 1, 1);
    checkDivide = new QCheckBox(QStringLiteral("本文を空行で分割する"), this);
    checkDivide->setObjectName(QStringLiteral("checkDivide"));

    QDialogButtonBox* buttons = MakeButtons();

    // panelStart and panelEnd are built by TDateDialog's constructor; this dialog only places them
    // side by side.
    auto* panels = new QHBoxLayout;
    panels->addWidget(panelStart);
    panels->addWidget(panelEnd);
    auto* count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("コピー枚数"), this));
    count->addWidget(editCount);
    count->addStretch();
    auto* box = new QVBoxLayout(this);
    box->addLayout(panels);
    box->addWidget(frame);
    box->addLayout(count);
    box->addWidget(checkDivide);
    box->addWidget(buttons);
}

void TCopyDialog::LoadFrom(const TFusenForm& note, TDateTime now)
{
    setWindowTitle(QStringLiteral("付箋コピー: ") + note.Title());
    SetDates(note.StartTime(), note.EndTime(), now);
}

double TCopyDialog::GetIncrement() const
{
    // The six step values become one day count through CopyIncrement. A step of all zeros gives
    // copies that share the first dates.
    return CopyIncrement(editYear->value(), editMonth->value(), editDay->value(), editHour->value(),
                         editMinute->value(), editSecond->value());
}

void ExecuteCopy(TFusenForm& note)
{
    if (note.IsEditMode())
        note.LeaveEditMode();
    // The copies are read from the stored row: a failed save (shown already)
    // would copy something else than the user sees.
    if (!note.SaveNote())
        return;
    TCopyDialog dlg;
    dlg.LoadFrom(note, platform::now());
    dlg.adjustSize();
    // adjustSize runs first so rect() has the final size. The dialog's centre is then put on the
    // centre of the primary work area.
    dlg.move(platform::screens().primaryWorkArea().center() - dlg.rect().center());
    // The copies need only the stored note: they are made even when its
    // window went while the box was up.
    TDesktop& desktop = note.Owner();
    const int32_t source = note.FIDKey;
    if (dlg.exec() != QDialog::Accepted)
        return;
    // CopyNote takes the end before the start. EndTime() is 0 when the end check box is off.
    CopyNote(desktop, source, dlg.editCount->value(), dlg.checkDivide->isChecked(),
             dlg.GetIncrement(), dlg.EndTime(), dlg.StartTime());
}
