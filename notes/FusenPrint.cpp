/*
 * Prints one note with QPainter in a fixed space of 600 units per inch. PrintNoteOf gathers the
 * window's title, dates, type and group labels, header colours, body font and body lines into a
 * TPrintNote. PrintNote then lays these out top-down with a running y: a product line, the header
 * bar, the facts, a rule, and the body in columns. paperFont converts the screen font size into
 * print units, and fitLine wraps over-wide lines when the body gets only one column. ExecutePrint
 * puts a print dialog in front of the two.
 */
#include "notes/FusenPrint.h"

#include "KwilVersion.h"
#include "notes/Desktop.h"
#include "notes/Fusen.h"
#include "types/FusenGroup.h"
#include "types/TypeList.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextEdit>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

// In print units: 400 is two thirds of an inch and 800 one and a third.
constexpr double Margin = 400;
constexpr double BottomMargin = 800;

// The body font at the size it has on paper, in 600-dpi units.
QFont paperFont(const QFont& body)
{
    QFont f = body;
    // Points are 1/72 inch, so 10 pt becomes 10*600/72, about 83 units; a pixel-sized font is
    // taken at 96 per inch, so 16 px becomes 100. At least 1 is kept.
    if (body.pointSizeF() > 0)
        f.setPixelSize(std::max(1, qRound(body.pointSizeF() * PrintUnitsPerInch / 72.0)));
    else
        f.setPixelSize(std::max(1, qRound(body.pixelSize() * PrintUnitsPerInch / 96.0)));
    return f;
}

// A line too wide for a single column is broken into pieces that fit, rather
// than cut off at the paper's edge.
QStringList fitLine(const QString& line, const QFont& font, double width)
{
    QTextLayout layout(line, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList pieces;
    layout.beginLayout();
    // Each createLine takes as much of the remaining text as fits width; an invalid line means the
    // text is used up.
    for (;;) {
        QTextLine l = layout.createLine();
        if (!l.isValid())
            break;
        l.setLineWidth(width);
        pieces << line.mid(l.textStart(), l.textLength());
    }
    layout.endLayout();
    // At least one piece is returned, so every input line still takes a row.
    if (pieces.isEmpty())
        pieces << QString();
    return pieces;
}

} // namespace

QString PrintDateText(TDateTime t)
{
    const QString date = t.format(QStringLiteral("yyyy/mm/dd"));
    // A time of exactly 00:00:00 prints the date alone; any other time adds h:nn:ss.
    if (t.toQDateTime().time() == QTime(0, 0))
        return date;
    return date + QLatin1Char(' ') + t.format(QStringLiteral("h:nn:ss"));
}

void PrintNote(QPrinter& printer, const TPrintNote& note)
{
    const QString jobTitle =
        QString::fromUtf8(kwil_version::InternalName) + QLatin1Char('-') + note.title;
    printer.setDocName(jobTitle);

    QPainter p;
    if (!p.begin(&printer))
        throw ENoteError(QStringLiteral("印刷を開始できませんでした"));
    // At 1200 dpi the scale is 2, so one print unit covers two device pixels; the page rect is
    // divided by it to give PW and PH in print units.
    const double scale = printer.resolution() / double(PrintUnitsPerInch);
    p.scale(scale, scale);
    const QRectF page = printer.pageRect(QPrinter::DevicePixel);
    const double PW = page.width() / scale;
    const double PH = page.height() / scale;
    const double middle = PW / 2;
    const double bottom = PH - BottomMargin;

    const QFont font = paperFont(note.font);
    p.setFont(font);
    const QFontMetricsF fm(font);
    const double h = std::round(fm.height() * 1.4);
    // drawText takes a baseline, so adding the ascent makes y the top of the row.
    auto text = [&](double x, double y, const QString& s) {
        p.drawText(QPointF(x, y + fm.ascent()), s);
    };
    p.setPen(QPen(Qt::black, 2));

    double y = Margin;
    const QString product = QString::fromUtf8(kwil_version::ProductName) +
                            QStringLiteral(" Version ") +
                            QString::fromUtf8(kwil_version::ProductVersion);
    text(PW - Margin - fm.horizontalAdvance(product), y, product);
    y += h;

    p.setBrush(note.headerColor);
    // The bar reaches 4 units past the title row on every side; the clip keeps a long title inside
    // it, and save/restore drops the clip and the header pen.
    p.drawRect(QRectF(QPointF(Margin - 4, y - 4), QPointF(PW - Margin + 4, y + h + 4)));
    p.save();
    p.setClipRect(QRectF(QPointF(Margin, y), QPointF(PW - Margin, y + h)));
    p.setPen(note.headerTextColor);
    text(Margin + 20, y + 20, note.title);
    p.restore();
    p.setPen(QPen(Qt::black, 2));
    p.setBrush(Qt::white);
    y += 2 * h;

    text(Margin, y, QStringLiteral("付箋タイプ：") + note.typeName);
    if (note.end.isZero()) {
        text(middle, y, QStringLiteral("指定日時：") + PrintDateText(note.start));
        y += h;
        text(Margin, y, QStringLiteral("グループ：") + note.groupName);
    } else {
        text(middle, y, QStringLiteral("開始日：") + PrintDateText(note.start));
        y += h;
        text(Margin, y, QStringLiteral("グループ：") + note.groupName);
        text(middle, y, QStringLiteral("終了日：") + PrintDateText(note.end));
    }
    y += h;
    p.drawLine(QPointF(Margin, y), QPointF(PW - Margin, y));
    y += h;

    double widest = 0;
    for (const QString& line : note.lines)
        widest = std::max(widest, fm.horizontalAdvance(line));
    const int u = int(PW - 2 * Margin);
    int columns = 1;
    int columnWidth = u;
    for (int n : {4, 3, 2}) {
        if (u / n > widest) {
            columns = n;
            columnWidth = u / n;
            break;
        }
    }
    QStringList lines;
    for (const QString& line : note.lines) {
        // Only a single column wraps lines; with more columns every line already fits.
        if (columns == 1 && fm.horizontalAdvance(line) > columnWidth)
            lines << fitLine(line, font, columnWidth);
        else
            lines << line;
    }

    int c = 1;
    double x = Margin;
    double y0 = y;
    bool full = false;
    for (const QString& line : std::as_const(lines)) {
        // The next column or page is started only for a line that needs it:
        // a body that just fills a page leaves no empty page behind.
        if (full) {
            full = false;
            ++c;
            x = Margin + (c - 1) * columnWidth;
            y = y0;
            if (c > columns) {
                printer.newPage();
                c = 1;
                x = Margin;
                y = y0 = Margin;
            }
        }
        text(x, y, line);
        y += h;
        // Once a row passes bottom, the next line goes to the top of the next column, or after the
        // last column to a new page whose body starts at Margin, with no header.
        if (y >= bottom)
            full = true;
    }
    p.end();
}

TPrintNote PrintNoteOf(TFusenForm& note)
{
    if (note.IsEditMode())
        note.LeaveEditMode();
    const TDesktop& desktop = note.Owner();
    TPrintNote n;
    n.title = note.Title();
    n.start = note.StartTime();
    n.end = note.EndTime();
    const int type = desktop.types().indexOfID(note.FTypeID);
    if (type >= 0)
        n.typeName = desktop.types().at(type).LABEL;
    n.groupName = desktop.groups().LabelOfID(note.FGroupID);
    n.headerColor = note.headerColor();
    n.headerTextColor = note.headerTextColor();
    n.font = note.Body()->font();
    const QString body = note.BodyText();
    // An empty body gives no lines rather than one empty string.
    if (!body.isEmpty())
        n.lines = body.split(QLatin1Char('\n'));
    return n;
}

void ExecutePrint(TFusenForm& note)
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, &note);
    if (dialog.exec() != QDialog::Accepted)
        return;
    PrintNote(printer, PrintNoteOf(note));
}
