/*
 * Fetches one feed document over HTTP or HTTPS into memory with libcurl. ComposeFeedAddress
 * separates the credentials from the stored URL. FetchFeed checks the scheme, sets up one easy
 * handle, and lets two callbacks share a TSink: one collects the body up to maxBytes, the other
 * aborts once the stop flag is set. The curl result is then mapped to either the body or an error
 * text. Global curl initialization runs once per process, before the first handle is made.
 */
#include "FeedFetch.h"

#include <QUrl>

#include <curl/curl.h>

#include <mutex>

namespace {

void initCurl()
{
    // std::call_once runs the initialization once, even when several threads start fetches at the
    // same moment.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// State shared by writeBody and progress, passed to both as their user pointer.
struct TSink
{
    QByteArray body;
    qint64 maxBytes;
    bool tooBig = false;
    // May be null, in which case the transfer is never cancelled from outside.
    const std::atomic_bool* stop;
};

size_t writeBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<TSink*>(user);
    const size_t n = size * count;
    // The check comes before the append, so a chunk that would cross the limit is refused whole.
    // For example, with 16 MiB allowed and 100 bytes short of it held, a 101-byte chunk ends the
    // transfer.
    if (sink->body.size() + qint64(n) > sink->maxBytes) {
        sink->tooBig = true;
        return 0; // makes curl fail the transfer
    }
    sink->body.append(data, qsizetype(n));
    return n;
}

// A non-zero return makes curl abort, which perform reports as CURLE_ABORTED_BY_CALLBACK.
int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t)
{
    auto* sink = static_cast<TSink*>(user);
    return sink->stop && sink->stop->load() ? 1 : 0;
}

} // namespace

QString ComposeFeedAddress(const QString& uri, QString* user, QString* password)
{
    // Tolerant parsing of the trimmed text. Without a scheme, as in "example.com/feed", the scheme
    // is empty, so the result is the empty string.
    const QUrl url(uri.trimmed(), QUrl::TolerantMode);
    if (!url.isValid() || url.scheme().isEmpty() || url.host().isEmpty())
        return QString();
    if (user)
        *user = url.userName(QUrl::FullyDecoded);
    if (password)
        *password = url.password(QUrl::FullyDecoded);
    // The credentials are handed back separately, so they reach curl through its auth options and
    // not inside the URL.
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveFragment).toString(QUrl::FullyEncoded);
}

TFetchResult FetchFeed(const TFetchRequest& request, const std::atomic_bool* stop)
{
    TFetchResult result;
    QString urlUser, urlPassword;
    const QString address = ComposeFeedAddress(request.url, &urlUser, &urlPassword);
    if (address.isEmpty()) {
        result.error = QStringLiteral("URLが正しくありません");
        return result;
    }
    // Limiting the first request to http or https here is backed for redirects by the protocol
    // options set below.
    const QString scheme = QUrl(address).scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        result.error = QStringLiteral("対応していないURLです");
        return result;
    }
    initCurl();
    CURL* curl = curl_easy_init();
    if (!curl) {
        result.error = QStringLiteral("out of memory");
        return result;
    }
    TSink sink{QByteArray(), request.maxBytes, false, stop};
    const QByteArray url = address.toUtf8();
    // Zeroed so that an empty message after a failure can be told apart at the end.
    char errbuf[CURL_ERROR_SIZE] = {0};
    curl_easy_setopt(curl, CURLOPT_URL, url.constData());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, long(request.maxRedirects));
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(request.connectTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(request.totalTimeoutMs));
    curl_easy_setopt(curl, CURLOPT_ACCEPT_ENCODING, ""); // whatever curl can decode
    // Without signals, the timeouts cannot interrupt other threads of the program.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // An HTTP status of 400 or more becomes a failure, so an error page is never returned as the
    // document.
    curl_easy_setopt(curl, CURLOPT_FAILONERROR, 1L);
    // Refuses early when the server announces a size over the limit; writeBody catches sizes that
    // are never announced.
    curl_easy_setopt(curl, CURLOPT_MAXFILESIZE_LARGE, curl_off_t(request.maxBytes));
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &sink);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &sink);
    // The progress callback, and with it the stop check, is only called when this is 0.
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errbuf);
    curl_easy_setopt(curl, CURLOPT_USERAGENT, "Kwil");
    QByteArray user, password;
    // The subscription's own credentials win when basicAuth is set; otherwise the URL's
    // credentials are used, if any.
    if (request.basicAuth) {
        user = request.userName.toUtf8();
        password = request.password.toUtf8();
    } else if (!urlUser.isEmpty()) {
        user = urlUser.toUtf8();
        password = urlPassword.toUtf8();
    }
    // A password without a user name is not sent.
    if (!user.isEmpty()) {
        curl_easy_setopt(curl, CURLOPT_HTTPAUTH, long(CURLAUTH_BASIC));
        curl_easy_setopt(curl, CURLOPT_USERNAME, user.constData());
        curl_easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
        // Credentials go to the feed's own host only, not to a redirect's.
        curl_easy_setopt(curl, CURLOPT_UNRESTRICTED_AUTH, 0L);
    }
    const CURLcode rc = curl_easy_perform(curl);
    if (rc == CURLE_OK) {
        result.ok = true;
        result.body = std::move(sink.body);
    } else if (sink.tooBig || rc == CURLE_FILESIZE_EXCEEDED) {
        result.error = QStringLiteral("フィードが大きすぎます");
    } else if (rc == CURLE_ABORTED_BY_CALLBACK) {
        result.error = QStringLiteral("中断しました");
    } else {
        // curl's detailed message when it wrote one, else the generic text for the code.
        result.error = QString::fromUtf8(errbuf[0] ? errbuf : curl_easy_strerror(rc));
    }
    // Reached on every path after the handle was made.
    curl_easy_cleanup(curl);
    return result;
}
