#pragma once

#include "platform/DateTime.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// One item of a feed, as the importer uses it. Texts may contain markup;
// entities are decoded.
struct TFeedItem
{
    QString title;
    QString link;
    QString description;
    QString guid;
    QStringList categories;
    // Local time. When the feed gave no readable date, the parse time and
    // hasDate false.
    TDateTime date;
    bool hasDate = false;
};

struct TFeedDocument
{
    bool ok = false;
    QString error; // why the document was refused, when !ok
    QList<TFeedItem> items;
};

// Parses an RSS 0.90-2.0, RSS 1.0 (RDF) or Atom 0.3/1.0 document. Nothing is
// ever loaded from the network or the disk (no external entities, no DTDs),
// and entity expansion is bounded. parseTime is the date of undated items.
TFeedDocument ParseFeed(const QByteArray& data, TDateTime parseTime);

// RFC 822 dates (named and numeric zones, two-digit years) and W3C-DTF /
// RFC 3339 dates, converted to local time. False when unreadable.
bool ParseFeedDate(const QString& text, TDateTime& result);
