#pragma once

#include "platform/DateTime.h"

#include <QString>
#include <QStringList>
#include <cstdint>

class TDesktop;

// The step between two dated copies, as a day count: the years, months, days,
// hours, minutes and seconds added one after the other to day 0
// (1899-12-30), so a month is 31 days, two months 60, a year 365.
double CopyIncrement(int years, int months, int days, int hours, int minutes, int seconds);

// Title and body of one copy when the body is cut at empty lines. lines is the
// rest of the source body, consumed as copies are made; k counts from 1.
struct TCopyText
{
    QString title;
    QString memo;
};
TCopyText DivideNextCopy(QStringList& lines, const QString& sourceTitle, int k, int count);

// The stored body as lines, split at CR LF, LF or CR.
QStringList MemoLines(const QString& memo);

// count copies of the stored note source, copy k starting at start + k x
// increment (its end likewise, when end is set), each sharing the source's
// attachments; the first of them open on the desktop while it holds fewer
// than 50 windows. All or nothing: on a database error no copy remains, the
// windows opened for them are closed and the error propagates.
void CopyNote(TDesktop& desktop, int32_t source, int count, bool divide, double increment,
              TDateTime end, TDateTime start);
