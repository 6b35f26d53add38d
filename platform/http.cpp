#include "http.h"

#include "window.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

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
    reply_ = manager_->get(request);
    QNetworkReply* reply = reply_;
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
}

void HTTPSocket::Finished(QNetworkReply* reply) {
    reply->deleteLater();
    if (reply != reply_) {
        return;
    }
    reply_ = nullptr;
    if (ownerWindow_ && ownerWindow_->IsClosed()) {
        return;
    }

    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    if (status.isValid() && (error == QNetworkReply::NoError || isStatusError(error))) {
        HTTPHeaders headers;
        for (const auto& [name, value] : reply->rawHeaderPairs()) {
            headers.append({QString::fromLatin1(name), QString::fromLatin1(value)});
        }
        const QString content = QString::fromUtf8(reply->readAll());
        if (PageReceived) {
            PageReceived(address_, status.toInt(), headers, content);
        }
        return;
    }
    if (Error) {
        Error(int(error));
    }
}
