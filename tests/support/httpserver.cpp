#include "httpserver.h"

#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <utility>

namespace {

QByteArray reasonPhrase(int status) {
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

}  // namespace

HttpServer::HttpServer() : server_(new QTcpServer(this)) {
    if (!server_->listen(QHostAddress::LocalHost, 0)) {
        qFatal("The test server cannot listen: %s", qPrintable(server_->errorString()));
    }
    connect(server_, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket* socket = server_->nextPendingConnection()) {
            socket->setParent(this);
            connect(socket, &QTcpSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

HttpServer::~HttpServer() = default;

QString HttpServer::url(const QString& path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_->serverPort()).arg(path);
}

void HttpServer::answer(int status, const QByteArray& body) {
    mode_ = Mode::Answer;
    status_ = status;
    body_ = body;
}

void HttpServer::holdRequests() {
    mode_ = Mode::Hold;
}

void HttpServer::dropConnections() {
    mode_ = Mode::Drop;
}

void HttpServer::sendHeld(int status, const QByteArray& body) {
    for (const QPointer<QTcpSocket>& socket : std::exchange(held_, {})) {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            respond(socket, status, body);
        }
    }
}

int HttpServer::openConnections() const {
    int open = 0;
    for (QTcpSocket* socket : findChildren<QTcpSocket*>()) {
        open += socket->state() == QAbstractSocket::ConnectedState ? 1 : 0;
    }
    return open;
}

void HttpServer::read(QTcpSocket* socket) {
    // A GET carries no body; the request is complete with its empty line.
    QByteArray received = socket->property("received").toByteArray() + socket->readAll();
    const qsizetype end = received.indexOf("\r\n\r\n");
    if (end < 0) {
        socket->setProperty("received", received);
        return;
    }
    socket->setProperty("received", QByteArray());
    const QByteArray requestLine = received.left(received.indexOf("\r\n"));
    const QList<QByteArray> parts = requestLine.split(' ');
    requests_.append(QString::fromLatin1(parts.value(0) + ' ' + parts.value(1)));
    bodies_.append(received.mid(end + 4));
    // Before the answer goes out, so that a test sees the client still waiting.
    const QPointer<QTcpSocket> guard(socket);
    emit requestReceived();
    if (!guard) {
        return;
    }

    switch (mode_) {
        case Mode::Answer:
            respond(socket, status_, body_);
            break;
        case Mode::Hold:
            held_.append(socket);
            break;
        case Mode::Drop:
            socket->disconnectFromHost();
            break;
    }
}

void HttpServer::respond(QTcpSocket* socket, int status, const QByteArray& body) {
    QByteArray reply =
        "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) +
        "\r\nContent-Type: text/xml\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\nConnection: close\r\n\r\n" + body;
    socket->write(reply);
    socket->disconnectFromHost();
}

QString refusingUrl(const QString& path) {
    // The system hands out free ports in turn, so the one just given back stays free for the
    // short while a test needs it.
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
}
