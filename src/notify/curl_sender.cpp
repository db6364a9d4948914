/*
 * Delivers one message in one blocking libcurl transfer and turns its outcome into a text, empty
 * for success. send sets the options common to both kinds of target, then takes either the SMTP
 * branch, where curl pulls the message through readUpload, or the HTTP branch, where curl reads
 * the body straight from memory. What curl refers to by pointer must stay alive until the transfer
 * has run, which decides where the locals are declared.
 */
#include "curl_sender.h"

#include <algorithm>
#include <cstring>
#include <curl/curl.h>
#include <memory>
#include <mutex>

namespace notify {
namespace {

struct CurlDeleter {
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
};
struct ListDeleter {
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using CurlList = std::unique_ptr<curl_slist, ListDeleter>;

// The message the SMTP upload reads, in pieces as curl asks.
struct Upload {
    QByteArray data;
    qsizetype sent = 0;
};

// Copies the smaller of curl's room and what is left: 20000 bytes with room for 16384 go as 16384,
// then 3616. After that it returns 0, which curl takes as the end of the data.
size_t readUpload(char *buffer, size_t size, size_t count, void *user)
{
    auto *upload = static_cast<Upload *>(user);
    const size_t room = size * count;
    const size_t left = static_cast<size_t>(upload->data.size() - upload->sent);
    const size_t n = std::min(room, left);
    std::memcpy(buffer, upload->data.constData() + upload->sent, n);
    upload->sent += static_cast<qsizetype>(n);
    return n;
}

// Claims the whole reply as handled: a smaller count would make curl abort the transfer, and
// without a callback curl would print the reply to standard output.
size_t discard(char *, size_t size, size_t count, void *)
{
    return size * count;
}

void append(CurlList &list, const QByteArray &line)
{
    curl_slist *grown = curl_slist_append(list.get(), line.constData());
    // For a list that already has entries, curl returns the same head, so ownership is released
    // before reset; otherwise reset would free the list it is about to hold. curl copies the line
    // itself, so a temporary will do.
    if (grown) {
        (void)list.release();
        list.reset(grown);
    }
}

} // namespace

CurlSender::CurlSender(std::chrono::milliseconds timeout, QString caFile)
    : m_timeout(timeout)
    , m_caFile(std::move(caFile))
{
    // Not thread-safe in older libcurl: once per process, before the first handle.
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

QString CurlSender::send(const NotifyTarget &target, const AlertFacts &facts)
{
    CurlHandle curl(curl_easy_init());
    if (!curl)
        return QStringLiteral("libcurl could not begin a transfer");
    // Zeroed so that an empty first character later tells that curl wrote no text of its own.
    char error[CURL_ERROR_SIZE] = {};
    CURL *c = curl.get();
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, error);
    // Keeps curl from using signals for its timeouts, which would affect the whole process when
    // several threads run.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    // Limits the whole transfer, connecting included. curl reads 0 as no limit.
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, static_cast<long>(m_timeout.count()));
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(m_timeout.count()));
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    const QByteArray ca = m_caFile.toLocal8Bit();
    if (!ca.isEmpty())
        curl_easy_setopt(c, CURLOPT_CAINFO, ca.constData());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, discard);

    // Declared outside the branches because curl keeps only pointers to the upload and the two
    // lists until the transfer runs.
    Upload upload;
    CurlList recipients;
    CurlList headers;
    QByteArray url;
    QByteArray from;
    QByteArray user;
    QByteArray password;
    if (target.type == NotifyTarget::Type::Email) {
        url = target.smtp.toUtf8();
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps");
        // smtp:// goes over TLS through STARTTLS, and fails when the server does not offer it.
        curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(target.tls ? CURLUSESSL_ALL : CURLUSESSL_NONE));
        from = target.from.toUtf8();
        curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.constData());
        for (const QString &to : target.to)
            append(recipients, to.toUtf8());
        curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get());
        // Without a user no login is set up, and a password alone is ignored.
        if (!target.user.isEmpty()) {
            user = target.user.toUtf8();
            password = target.password.toUtf8();
            curl_easy_setopt(c, CURLOPT_USERNAME, user.constData());
            curl_easy_setopt(c, CURLOPT_PASSWORD, password.constData());
        }
        upload.data = emailMessage(target, facts);
        curl_easy_setopt(c, CURLOPT_READFUNCTION, readUpload);
        curl_easy_setopt(c, CURLOPT_READDATA, &upload);
        curl_easy_setopt(c, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(c, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    } else {
        url = target.url.toUtf8();
        curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
        const WebhookRequest request = webhookRequest(target, facts);
        for (const QByteArray &header : request.headers)
            append(headers, header);
        // curl would otherwise wait a second for a "100 Continue" that small bodies do not need.
        append(headers, "Expect:");
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
        // curl does not copy POSTFIELDS, and request ends with this block, so upload must hold the
        // bytes through the transfer.
        upload.data = request.body;
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, upload.data.constData());
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(upload.data.size()));
    }
    curl_easy_setopt(c, CURLOPT_URL, url.constData());

    const CURLcode result = curl_easy_perform(c);
    // curl's own message is the more detailed one; the general text for the code stands in when
    // the buffer stayed empty.
    if (result != CURLE_OK)
        return QString::fromUtf8(error[0] ? error : curl_easy_strerror(result)).trimmed();
    // To curl, an HTTP error status is still a completed transfer, so it is checked here.
    // Redirects are not followed: 204 passes, while 302 is reported as a failure.
    if (target.type == NotifyTarget::Type::Webhook) {
        long status = 0;
        curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
        if (status < 200 || status >= 300)
            return QStringLiteral("the server answered HTTP %1").arg(status);
    }
    return {};
}

} // namespace notify
