#include "http.h"

#include "files.h"
#include "window.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace {

// Qt reports some HTTP statuses as errors of its own; they are still pages the server sent.
bool isStatusError(QNetworkReply::NetworkError error) {
    const int code = int(error);
    return (code >= QNetworkReply::ContentAccessDenied &&
            code <= QNetworkReply::UnknownContentError) ||
           error == QNetworkReply::ProtocolInvalidOperationError ||
           (code >= QNetworkReply::InternalServerError &&
            code <= QNetworkReply::UnknownServerError);
}

HTTPHeaders headersOf(const QNetworkReply& reply) {
    HTTPHeaders headers;
    for (const auto& [name, value] : reply.rawHeaderPairs()) {
        headers.append({QString::fromLatin1(name), QString::fromLatin1(value)});
    }
    return headers;
}

// Bytes cut at the limit may end inside a UTF-8 character: that character goes, so that the rest
// still reads as UTF-8 rather than as Windows-1252.
QByteArray withoutCutCharacter(const QByteArray& bytes) {
    for (qsizetype back = 1; back <= std::min<qsizetype>(3, bytes.size()); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80) {
            continue;  // a continuation byte: the character began earlier
        }
        const qsizetype length = byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
        return length > back ? bytes.first(bytes.size() - back) : bytes;
    }
    return bytes;
}

}  // namespace

HTTPSocket::HTTPSocket(QObject* parent)
    : QObject(parent), manager_(new QNetworkAccessManager(this)) {
    manager_->setTransferTimeout(0);
    for (QObject* ancestor = parent; ancestor; ancestor = ancestor->parent()) {
        if (auto* window = qobject_cast<Window*>(ancestor)) {
            ownerWindow_ = window;
            connect(window, &Window::closed, this, &HTTPSocket::Abort);
            break;
        }
    }
}

HTTPSocket::~HTTPSocket() {
    // Before the manager goes: its replies would otherwise report their end to this half-gone
    // socket.
    Abort();
}

void HTTPSocket::Get(const QString& address) {
    Abort();
    address_ = address;
    QNetworkRequest request{QUrl(address)};
    request.setTransferTimeout(0);
    body_.clear();
    reply_ = manager_->get(request);
    QNetworkReply* reply = reply_;
    // The network client then stops taking bytes from the connection while this many wait.
    reply->setReadBufferSize(kBodyLimit);
    connect(reply, &QNetworkReply::readyRead, this, [this, reply] { Read(reply); });
    connect(reply, &QNetworkReply::finished, this, [this, reply] { Finished(reply); });
}

void HTTPSocket::Abort() {
    QNetworkReply* reply = std::exchange(reply_, nullptr);
    if (!reply) {
        return;
    }
    disconnect(reply, nullptr, this, nullptr);
    reply->abort();
    reply->deleteLater();
    body_.clear();
}

void HTTPSocket::Read(QNetworkReply* reply) {
    if (reply != reply_) {
        return;
    }
    body_ += reply->read(kBodyLimit - body_.size());
    if (body_.size() < kBodyLimit) {
        return;
    }
    // What arrived within the limit is the page; the rest of the transfer is not waited for.
    reply_ = nullptr;
    disconnect(reply, nullptr, this, nullptr);
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const HTTPHeaders headers = headersOf(*reply);
    reply->abort();
    reply->deleteLater();
    Deliver(status, QNetworkReply::NoError, headers, true);
}

void HTTPSocket::Finished(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != reply_) {
        return;
    }
    reply_ = nullptr;
    body_ += reply->read(kBodyLimit - body_.size());
    Deliver(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute), reply->error(),
            headersOf(*reply), false);
}

void HTTPSocket::Deliver(const QVariant& status, QNetworkReply::NetworkError error,
                         const HTTPHeaders& headers, bool cutAtLimit) {
    const QByteArray body = std::exchange(body_, {});
    if (ownerWindow_ && ownerWindow_->IsClosed()) {
        return;
    }
    if (status.isValid() && (error == QNetworkReply::NoError || isStatusError(error))) {
        if (PageReceived) {
            PageReceived(address_, status.toInt(), headers,
                         DecodeText(cutAtLimit ? withoutCutCharacter(body) : body));
        }
        return;
    }
    if (Error) {
        Error(int(error));
    }
}
