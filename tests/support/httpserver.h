#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

class QTcpServer;
class QTcpSocket;

// A small real HTTP server on 127.0.0.1 for the tests of the HTTP client. Every request gets
// the answer set last: a status with a body, no answer at all (the request is held until the
// test sends an answer or the client goes), or a closed connection.
class HttpServer : public QObject {
    Q_OBJECT
public:
    HttpServer();
    ~HttpServer() override;

    // The address of a path on this server.
    [[nodiscard]] QString url(const QString& path) const;

    void answer(int status, const QByteArray& body);
    void holdRequests();
    void dropConnections();
    // Answers the held requests whose client is still connected.
    void sendHeld(int status, const QByteArray& body);

    // The request lines received so far, such as "GET /Updates/fabulor.xml".
    [[nodiscard]] QStringList requests() const { return requests_; }
    // The bytes that came after the header of each request.
    [[nodiscard]] QList<QByteArray> requestBodies() const { return bodies_; }
    [[nodiscard]] int openConnections() const;

signals:
    void requestReceived();

private:
    enum class Mode { Answer, Hold, Drop };
    void read(QTcpSocket* socket);
    static void respond(QTcpSocket* socket, int status, const QByteArray& body);

    QTcpServer* server_;
    Mode mode_ = Mode::Answer;
    int status_ = 200;
    QByteArray body_;
    QStringList requests_;
    QList<QByteArray> bodies_;
    QList<QPointer<QTcpSocket>> held_;
};

// An address on 127.0.0.1 where nothing listens, so a connection is refused.
QString refusingUrl(const QString& path);
