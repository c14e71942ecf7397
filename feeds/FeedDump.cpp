// kwil_feeddump FILE...: the program's own feed parser over files, one JSON
// object per item per line; a document that cannot be parsed prints
// {"error": ...} and makes the exit status non-zero.
#include "FeedFilters.h"
#include "FeedParser.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int status = 0;
    // Every argument after the program name is a file to parse.
    const QStringList files = app.arguments().mid(1);
    if (files.isEmpty()) {
        std::fprintf(stderr, "usage: kwil_feeddump FILE...\n");
        // Exit status 2 for a usage error, apart from the 1 that a file failure leaves.
        return 2;
    }
    for (const QString& name : files) {
        QFile f(name);
        QJsonObject line;
        if (!f.open(QIODevice::ReadOnly)) {
            line[QStringLiteral("error")] = f.errorString();
            // Compact JSON keeps each record on a single line, so an error is one line like an
            // item.
            std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
            // The failure is remembered for the exit status, but the loop goes on with the
            // remaining files.
            status = 1;
            continue;
        }
        const TFeedDocument doc =
            ParseFeed(f.readAll(), TDateTime::fromQDateTime(QDateTime::currentDateTime()));
        if (!doc.ok) {
            line[QStringLiteral("error")] = doc.error;
            std::printf("%s\n", QJsonDocument(line).toJson(QJsonDocument::Compact).constData());
            status = 1;
            continue;
        }
        for (const TFeedItem& item : doc.items) {
            QJsonObject o;
            o[QStringLiteral("title")] = item.title;
            o[QStringLiteral("link")] = item.link;
            o[QStringLiteral("description")] = item.description;
            o[QStringLiteral("guid")] = item.guid;
            o[QStringLiteral("categories")] = QJsonArray::fromStringList(item.categories);
            // An item without a date gives JSON null rather than an empty string.
            o[QStringLiteral("date")] =
                item.hasDate ? QJsonValue(item.date.format(QStringLiteral("yyyy-mm-dd hh:nn:ss")))
                             : QJsonValue(QJsonValue::Null);
            // The same key the program stores for an imported item: the link, else the GUID, else
            // the title without tags.
            o[QStringLiteral("key")] = ItemKey(item);
            std::printf("%s\n", QJsonDocument(o).toJson(QJsonDocument::Compact).constData());
        }
    }
    return status;
}
