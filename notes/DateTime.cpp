/*
 * Provides the date pickers shared by the date dialogs. TDTFrame pairs a month calendar with hour
 * and minute spin boxes and converts between them and TDateTime, keeping whole minutes only.
 * TDateDialog builds a start panel and an end panel; the end's check box shows or hides the end
 * picker and changes the captions. SetDates fills both pickers from a note, and StartTime and
 * EndTime read them back, the end being zero while it is turned off. Subclasses call MakeButtons
 * and lay out panelStart and panelEnd themselves.
 */
#include "notes/DateTime.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TDTFrame::TDTFrame(QWidget* parent) : QWidget(parent)
{
    Cal = new QCalendarWidget(this);
    Cal->setObjectName(QStringLiteral("Cal"));
    // The Japanese locale gives the calendar its day and month names.
    Cal->setLocale(QLocale(QLocale::Japanese, QLocale::Japan));
    // No week-number column is shown.
    Cal->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Cal->setGridVisible(false);
    // The calendar's own minimum (1752) would refuse old day counts silently.
    Cal->setMinimumDate(QDate(100, 1, 1));

    spinHour = new QSpinBox(this);
    spinHour->setObjectName(QStringLiteral("spinHour"));
    spinHour->setRange(0, 23);
    // Wrapping: stepping past 23 goes back to 0 without touching the date, and the minute box
    // behaves the same way.
    spinHour->setWrapping(true);
    spinMinute = new QSpinBox(this);
    spinMinute->setObjectName(QStringLiteral("spinMinute"));
    spinMinute->setRange(0, 59);
    spinMinute->setWrapping(true);

    auto* time = new QHBoxLayout;
    time->addStretch();
    time->addWidget(spinHour);
    time->addWidget(new QLabel(QStringLiteral("時"), this));
    time->addWidget(spinMinute);
    time->addWidget(new QLabel(QStringLiteral("分"), this));
    time->addStretch();

    auto* box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(Cal);
    box->addLayout(time);
}

TDateTime TDTFrame::GetDateTime() const
{
    const QDate d = Cal->selectedDate();
    // The seconds are not read, so 10:30:45 set earlier comes back as 10:30:00.
    return TDateTime::fromDate(d.year(), d.month(), d.day(), spinHour->value(),
                               spinMinute->value());
}

void TDTFrame::SetDateTime(TDateTime value)
{
    const QDateTime dt = value.toQDateTime();
    Cal->setSelectedDate(dt.date());
    // The calendar is turned to the selected date's month explicitly, so the picker opens on that
    // month.
    Cal->setCurrentPage(dt.date().year(), dt.date().month());
    spinHour->setValue(dt.time().hour());
    spinMinute->setValue(dt.time().minute());
}

TDateDialog::TDateDialog(QWidget* parent) : QDialog(parent)
{
    panelStart = new QWidget(this);
    labelStart = new QLabel(QStringLiteral("指定日時"), panelStart);
    labelStart->setObjectName(QStringLiteral("labelStart"));
    dateStart = new TDTFrame(panelStart);
    dateStart->setObjectName(QStringLiteral("dateStart"));
    auto* start = new QVBoxLayout(panelStart);
    start->setContentsMargins(0, 0, 0, 0);
    start->addWidget(labelStart);
    start->addWidget(dateStart);
    start->addStretch();

    panelEnd = new QWidget(this);
    cboxEnd = new QCheckBox(QStringLiteral("終了日時"), panelEnd);
    cboxEnd->setObjectName(QStringLiteral("cboxEnd"));
    dateEnd = new TDTFrame(panelEnd);
    dateEnd->setObjectName(QStringLiteral("dateEnd"));
    auto* end = new QVBoxLayout(panelEnd);
    end->setContentsMargins(0, 0, 0, 0);
    end->addWidget(cboxEnd);
    end->addWidget(dateEnd);
    end->addStretch();
    // Keeps the panel's width while the end is hidden.
    QSizePolicy keep = dateEnd->sizePolicy();
    // The end panel keeps its width while the end is hidden, so checking the box does not resize
    // the dialog.
    keep.setRetainSizeWhenHidden(true);
    dateEnd->setSizePolicy(keep);

    // clicked fires only for the user's clicks. The setChecked inside SetEndEnabled therefore does
    // not fire it again.
    connect(cboxEnd, &QCheckBox::clicked, this, &TDateDialog::SetEndEnabled);
    // A fresh dialog starts with the end turned off until SetDates says otherwise.
    SetEndEnabled(false);
}

QDialogButtonBox* TDateDialog::MakeButtons()
{
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("btnOk"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("btnCancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    return buttons;
}

void TDateDialog::SetEndEnabled(bool on)
{
    // The check box is set here too, so a call from code leaves the box, the picker and the
    // captions in agreement.
    cboxEnd->setChecked(on);
    dateEnd->setVisible(on);
    labelStart->setText(on ? QStringLiteral("開始日時") : QStringLiteral("指定日時"));
    cboxEnd->setText(on ? QStringLiteral("終了日時") : QStringLiteral("終了日時を有効にする"));
}

void TDateDialog::SetDates(TDateTime start, TDateTime end, TDateTime now)
{
    dateStart->SetDateTime(start);
    // Only a zero end turns the end off. Any stored end, even one before the start, is shown as it
    // is.
    SetEndEnabled(!end.isZero());
    if (!end.isZero())
        dateEnd->SetDateTime(end);
    else
        dateEnd->SetDateTime(now > start ? now : start);
}

TDateTime TDateDialog::StartTime() const
{
    return dateStart->GetDateTime();
}

TDateTime TDateDialog::EndTime() const
{
    // The end picker's value is ignored while the box is unchecked, whatever SetDates or the user
    // left in it.
    return cboxEnd->isChecked() ? dateEnd->GetDateTime() : TDateTime();
}
