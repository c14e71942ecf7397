#pragma once

#include <QByteArray>
#include <QString>

#include <atomic>

// One HTTP GET of a feed document into memory, through libcurl.
struct TFetchRequest
{
    QString url; // as stored in FEEDURI
    bool basicAuth = false;
    QString userName; // used when basicAuth; credentials in the URL win otherwise
    QString password;
    int connectTimeoutMs = 15000;
    int totalTimeoutMs = 60000;
    qint64 maxBytes = 16 * 1024 * 1024; // a bigger document is refused
    int maxRedirects = 5;
};

struct TFetchResult
{
    bool ok = false;
    QString error; // why the fetch failed, for the subscription's hint
    QByteArray body;
};

// The address actually requested: scheme, host, the port the URL names, path
// and query; user-info and fragment left out. Empty when the text has no
// scheme or host. user/password receive the URL's own credentials.
QString ComposeFeedAddress(const QString& uri, QString* user = nullptr,
                           QString* password = nullptr);

// Fetches the document. Returns at once (with an error) when *stop becomes
// true, so a slow or endless server never holds up the program's end.
TFetchResult FetchFeed(const TFetchRequest& request, const std::atomic_bool* stop = nullptr);
