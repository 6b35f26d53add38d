/*
 * Answers HTTP on a loopback port and closes each connection it has answered. An accepted socket
 * gathers bytes in Read until the empty line that ends a header; the request is then recorded,
 * requestReceived is emitted, and the current mode picks the reply. Mode, status and bodies are
 * shared by the connections and read only after that signal, so a directly connected slot can
 * still change the answer. Replies are driven by socket signals, so the thread that owns the
 * server must keep its event loop running while a client waits.
 */
#include "httpserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <sys/socket.h>

#include <algorithm>
#include <memory>
#include <utility>

namespace {

QByteArray ReasonPhrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// The length is taken as given and not checked against a body, which lets CutShort announce more
// than it sends.
QByteArray Header(int status, qint64 contentLength) {
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + ReasonPhrase(status) +
           "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(contentLength) +
           "\r\nConnection: close\r\n\r\n";
}

}  // namespace

HttpServer::HttpServer() : server_(new QTcpServer(this)) {
    // Port 0 makes the system pick a free port, so test programs running side by side do not
    // collide; Url reads the number back.
    if (!server_->listen(QHostAddress::LocalHost, 0)) {
        qFatal("The test server cannot listen: %s", qPrintable(server_->errorString()));
    }
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(socket); });
            // A socket deletes itself once its client has gone, which is why held_ and Read keep
            // QPointers to it.
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

HttpServer::~HttpServer() = default;

QString HttpServer::Url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path);
}

void HttpServer::Answer(int status, const QByteArray& body) {
    mode_ = Mode::Answer;
    status_ = status;
    body_ = body;
}

void HttpServer::AnswerCutShort(int status, const QByteArray& body, qint64 announcedLength,
                                CutEnd end) {
    mode_ = Mode::CutShort;
    status_ = status;
    body_ = body;
    announcedLength_ = announcedLength;
    cutEnd_ = end;
}

void HttpServer::AnswerLarge(int status, const QByteArray& head, const QByteArray& filler,
                             qint64 length, const QByteArray& tail) {
    mode_ = Mode::Large;
    status_ = status;
    head_ = head;
    filler_ = filler;
    tail_ = tail;
    largeLength_ = length;
    largeSent_ = 0;
}

void HttpServer::HoldRequests() {
    mode_ = Mode::Hold;
}

void HttpServer::DropConnections() {
    mode_ = Mode::Drop;
}

void HttpServer::SendHeld(int status, const QByteArray& body) {
    // The list is emptied before the first answer goes out, so no request is answered twice. The
    // mode stays as it was: under Hold, later requests gather in the new list.
    for (const QPointer<QTcpSocket>& socket : std::exchange(held_, {})) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            Respond(socket, status, body);
        }
    }
}

int HttpServer::OpenConnections() const {
    int open = 0;
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        // A socket that is closing but still has bytes to send no longer counts as open.
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    }
    return open;
}

void HttpServer::Read(QTcpSocket* socket) {
    // A GET carries no body; the request is complete with its empty line.
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    // TCP may split a request anywhere: "GET /a HT" is kept as a property of the socket until a
    // later read brings the rest.
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("received", received);
        return;
    }
    socket->setProperty("received", QByteArray());
    const QByteArray requestLine = received.left(received.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    // "GET /a HTTP/1.1" is recorded as "GET /a"; value() yields an empty array when a part is
    // missing.
    requests_.append(QString::fromLatin1(parts.value(0) + ' ' + parts.value(1)));
    bodies_.append(received.mid(end + 4));
    // Before the answer goes out, so that a test sees the client still waiting.
    const QPointer<QTcpSocket> guard(socket);
    emit requestReceived();
    // A slot may run the event loop long enough for the client to go and the socket to be deleted.
    if (!guard) {
        return;
    }

    switch (mode_) {
        case Mode::Answer:
            Respond(socket, status_, body_);
            break;
        case Mode::CutShort:
            CutShort(socket);
            break;
        case Mode::Large:
            SendLarge(socket);
            break;
        case Mode::Hold:
            held_.append(socket);
            break;
        case Mode::Drop:
            socket->disconnectFromHost();
            break;
    }
}

void HttpServer::Respond(QTcpSocket* socket, int status, const QByteArray& body,
                         qint64 announcedLength) {
    socket->write(Header(status, announcedLength < 0 ? body.size() : announcedLength) + body);
    // This closes only after the written bytes have gone out, so the answer is not lost.
    socket->disconnectFromHost();
}

void HttpServer::CutShort(QTcpSocket* socket) {
    if (cutEnd_ == CutEnd::Close) {
        Respond(socket, status_, body_, announcedLength_);
        return;
    }
    socket->write(Header(status_, announcedLength_) + body_);
    // Reset once the body is on its way: closing with a zero linger time sends RST instead of
    // an orderly end.
    connect(socket, &QTcpSocket::bytesWritten, socket, [socket] {
        // The signal can come after part of the data; aborting then would discard the rest of the
        // body.
        if (socket->bytesToWrite() > 0) {
            return;
        }
        const linger reset{.l_onoff = 1, .l_linger = 0};
        ::setsockopt(int(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &reset, sizeof(reset));
        socket->abort();
    });
}

void HttpServer::SendLarge(QTcpSocket* socket) {
    socket->write(Header(status_, largeLength_));
    // The lambda is copied into the connection and also called directly, so both copies need one
    // shared count.
    auto sent = std::make_shared<qint64>(0);
    // Another piece each time the last one has gone out, so the socket holds one at a time.
    auto more = [this, socket, sent] {
        if (socket->bytesToWrite() > 0 || socket->state() != QAbstractSocket::ConnectedState) {
            return;
        }
        if (*sent == largeLength_) {
            socket->disconnectFromHost();
            return;
        }
        QByteArray piece;
        if (*sent == 0) {
            piece = head_;
        }
        // With length 100000, a head of 10, filler of 1000 and tail of 5, fillerEnd is 99995. The
        // first piece is the head and 66 fillers, 66010 bytes; the second is 34 fillers cut to
        // 33985 plus the tail, 33990, which makes 100000.
        const qint64 fillerEnd = largeLength_ - tail_.size();
        while (piece.size() < 64 * 1024 && *sent + piece.size() < fillerEnd) {
            piece += filler_;
        }
        piece.truncate(std::max<qint64>(0, fillerEnd - *sent));
        if (*sent + piece.size() >= fillerEnd) {
            piece += tail_;
        }
        *sent += piece.size();
        largeSent_ += piece.size();
        socket->write(piece);
    };
    connect(socket, &QTcpSocket::bytesWritten, socket, more);
    // While the header still waits in the socket's buffer this call does nothing, and bytesWritten
    // starts the first piece.
    more();
}

QString RefusingUrl(const QString& path) {
    // The system hands out free ports in turn, so the one just given back stays free for the
    // short while a test needs it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}
