#pragma once

#include "notes/DateTime.h"

class QSpinBox;
class TFusenForm;

// A series of dated copies of a note: the first start and end, the step
// between copies, how many, and whether the body is cut at empty lines.
class TCopyDialog : public TDateDialog
{
    Q_OBJECT
public:
    explicit TCopyDialog(QWidget* parent = nullptr);

    void LoadFrom(const TFusenForm& note, TDateTime now);
    // The step as a day count (CopyIncrement).
    double GetIncrement() const;

    QSpinBox* editYear = nullptr;
    QSpinBox* editMonth = nullptr;
    QSpinBox* editDay = nullptr;
    QSpinBox* editHour = nullptr;
    QSpinBox* editMinute = nullptr;
    QSpinBox* editSecond = nullptr;
    QSpinBox* editCount = nullptr;
    QCheckBox* checkDivide = nullptr;
};

// "コピー …": leaves edit mode and stores the note so the copies start from
// what the user sees, then the dialog; OK makes the copies.
void ExecuteCopy(TFusenForm& note);
