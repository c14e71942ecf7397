/*
 * Builds a note's property dialog on top of TDateDialog's start and end panels, adding type and
 * group combo boxes whose item data hold IDKEYs. ExecuteProperty creates the dialog and fills it
 * from the note with LoadFrom. It then centres the dialog on the primary work area and runs it
 * modally. On OK, ApplyTo writes the dates, type and group back to the note and marks it modified.
 */
#include "notes/FusenProperty.h"

#include "notes/Desktop.h"
#include "notes/Fusen.h"
#include "platform/Platform.h"
#include "types/FusenGroup.h"
#include "types/TypeList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

TPropertyDlg::TPropertyDlg(const TTypeList& types, const TFusenGroup& groups, QWidget* parent)
    : TDateDialog(parent)
{
    setObjectName(QStringLiteral("PropertyDlg"));
    setWindowFlags(Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setWindowTitle(QStringLiteral("プロパティ"));

    auto* panelRight = new QWidget(this);
    comboType = new QComboBox(panelRight);
    comboType->setObjectName(QStringLiteral("comboType"));
    for (const TTypeEntry& t : types.items())
        comboType->addItem(t.LABEL, t.IDKEY);
    comboGroup = new QComboBox(panelRight);
    comboGroup->setObjectName(QStringLiteral("comboGroup"));
    QStringList labels;
    QList<int32_t> ids;
    groups.FillStrings(labels, ids);
    for (int i = 0; i < labels.size(); ++i)
        comboGroup->addItem(labels[i], ids.value(i));
    auto* right = new QVBoxLayout(panelRight);
    right->setContentsMargins(0, 0, 0, 0);
    right->addWidget(new QLabel(QStringLiteral("付箋タイプ"), panelRight));
    right->addWidget(comboType);
    right->addWidget(new QLabel(QStringLiteral("グループ"), panelRight));
    right->addWidget(comboGroup);
    right->addStretch();

    QDialogButtonBox* buttons = MakeButtons();

    auto* panels = new QHBoxLayout;
    panels->addWidget(panelStart);
    panels->addWidget(panelEnd);
    panels->addWidget(panelRight);
    auto* box = new QVBoxLayout(this);
    box->addLayout(panels);
    box->addWidget(buttons);
}

void TPropertyDlg::LoadFrom(const TFusenForm& note, TDateTime now)
{
    setWindowTitle(QStringLiteral("プロパティ: ") + note.Title());
    SetDates(note.StartTime(), note.EndTime(), now);
    // findData gives -1 for an ID that is not listed, leaving the combo with no selection.
    comboType->setCurrentIndex(comboType->findData(note.FTypeID));
    comboGroup->setCurrentIndex(comboGroup->findData(note.FGroupID));
}

void TPropertyDlg::ApplyTo(TFusenForm& note) const
{
    note.SetStartTime(StartTime());
    note.SetEndTime(EndTime());
    // Without this a note whose dates, type or group were changed here and
    // nothing else would be closed without storing them.
    note.FModified = true;
    // With no selection the note keeps its type or group; the dates are applied regardless.
    if (comboType->currentIndex() >= 0)
        note.SetType(comboType->currentData().toInt());
    if (comboGroup->currentIndex() >= 0)
        note.SetGroup(comboGroup->currentData().toInt());
}

void ExecuteProperty(TFusenForm& note)
{
    TDesktop& desktop = note.Owner();
    TPropertyDlg dlg(desktop.types(), desktop.groups());
    dlg.LoadFrom(note, platform::now());
    dlg.adjustSize();
    // The work area's centre minus the dialog's own centre is the top-left that centres it.
    dlg.move(platform::screens().primaryWorkArea().center() - dlg.rect().center());
    // The note may go while the box is up (a reload from the tray).
    const QPointer<TFusenForm> alive(&note);
    // The QPointer turns null if the note was deleted during exec; IsReleased covers a note still
    // alive but released.
    if (dlg.exec() == QDialog::Accepted && alive && !alive->IsReleased())
        dlg.ApplyTo(note);
}
