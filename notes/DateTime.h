#pragma once

#include "platform/DateTime.h"

#include <QDialog>
#include <QWidget>

class QCalendarWidget;
class QCheckBox;
class QDialogButtonBox;
class QLabel;
class QSpinBox;

// A date on a month calendar and a time to the minute below it; the picker
// the properties and the copy dialogs share.
class TDTFrame : public QWidget
{
    Q_OBJECT
public:
    explicit TDTFrame(QWidget* parent = nullptr);

    // The calendar's day plus the hour and minute; seconds are always 0.
    TDateTime GetDateTime() const;
    // Seconds and below are dropped.
    void SetDateTime(TDateTime value);

    QCalendarWidget* Cal = nullptr;
    QSpinBox* spinHour = nullptr;
    QSpinBox* spinMinute = nullptr;
};

// The start and end panels the properties and the copy dialogs share: the
// start, and the end with the check box that turns it on.
class TDateDialog : public QDialog
{
    Q_OBJECT
public:
    explicit TDateDialog(QWidget* parent = nullptr);

    // The check box, the end's visibility and the captions for an end on or off.
    void SetEndEnabled(bool on);
    // A note's dates: the start; the end when there is one, otherwise the
    // later of now and the start, offered with the end turned off.
    void SetDates(TDateTime start, TDateTime end, TDateTime now);
    TDateTime StartTime() const;
    // 0 when the end is turned off.
    TDateTime EndTime() const;

    QLabel* labelStart = nullptr;
    TDTFrame* dateStart = nullptr;
    QCheckBox* cboxEnd = nullptr;
    TDTFrame* dateEnd = nullptr;

protected:
    // OK and Cancel as both date dialogs show them, wired to accept/reject.
    QDialogButtonBox* MakeButtons();

    QWidget* panelStart = nullptr;
    QWidget* panelEnd = nullptr;
};
