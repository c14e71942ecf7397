#pragma once

#include "platform/DateTime.h"

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>

class QPrinter;
class TFusenForm;

// Everything a printed note shows.
struct TPrintNote
{
    QString title;
    TDateTime start;
    TDateTime end; // 0: no end
    QString typeName;
    QString groupName;
    QColor headerColor;
    QColor headerTextColor;
    QFont font; // the body's
    QStringList lines;
};

// The page is laid out in the units of a 600-dpi printer, whatever the
// device's resolution, so a note prints the same size on paper and in a PDF.
inline constexpr int PrintUnitsPerInch = 600;

// A date as printed: the short date, and the time unless it is midnight.
QString PrintDateText(TDateTime t);

// One note as one print job on printer: a product line, the title in a bar,
// type, group and dates, a rule, then the body in as many columns as its
// widest line allows, continued on further pages.
void PrintNote(QPrinter& printer, const TPrintNote& note);

// The note's facts as printed now (edit mode is left first); a group that is
// not in the group list throws before anything is printed.
TPrintNote PrintNoteOf(TFusenForm& note);

// "印刷 …": the print dialog, then the note on the printer chosen.
void ExecutePrint(TFusenForm& note);
