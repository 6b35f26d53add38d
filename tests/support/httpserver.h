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
// the answer set last: a status with a body, a body that ends before the length its header
// announced, a large body made as it is sent, no answer at all (the request is held until the
// test sends an answer or the client goes), or a closed connection.
class HttpServer : public QObject {
    Q_OBJECT
public:
    HttpServer();
    ~HttpServer() override;

    // The address of a path on this server.
    [[nodiscard]] QString Url(const QString& path) const;

    void Answer(int status, const QByteArray& body);
    // How a connection ends after a body shorter than its announced length: closed in order,
    // or reset.
    enum class CutEnd { Close, Reset };
    void AnswerCutShort(int status, const QByteArray& body, qint64 announcedLength, CutEnd end);
    // A body of `length` bytes: head, then filler repeated, then tail. It is made piece by
    // piece as the client takes it, so the server never holds it whole, and sending stops when
    // the client goes.
    void AnswerLarge(int status, const QByteArray& head, const QByteArray& filler, qint64 length,
                     const QByteArray& tail);
    void HoldRequests();
    void DropConnections();
    // Answers the held requests whose client is still connected.
    void SendHeld(int status, const QByteArray& body);

    // The request lines received so far, such as "GET /Updates/fabulor.xml".
    [[nodiscard]] QStringList Requests() const { return requests_; }
    // The bytes that came after the header of each request.
    [[nodiscard]] QList<QByteArray> RequestBodies() const { return bodies_; }
    [[nodiscard]] int OpenConnections() const;
    // The bytes of large bodies handed to the network so far.
    [[nodiscard]] qint64 LargeBodyBytesSent() const { return largeSent_; }

signals:
    void requestReceived();

private:
    enum class Mode { Answer, CutShort, Large, Hold, Drop };
    void Read(QTcpSocket* socket);
    static void Respond(QTcpSocket* socket, int status, const QByteArray& body,
                        qint64 announcedLength = -1);
    void CutShort(QTcpSocket* socket);
    void SendLarge(QTcpSocket* socket);

    QTcpServer* server_;
    Mode mode_ = Mode::Answer;
    int status_ = 200;
    QByteArray body_;
    qint64 announcedLength_ = -1;
    CutEnd cutEnd_ = CutEnd::Close;
    QByteArray head_;
    QByteArray filler_;
    QByteArray tail_;
    qint64 largeLength_ = 0;
    qint64 largeSent_ = 0;
    QStringList requests_;
    QList<QByteArray> bodies_;
    QList<QPointer<QTcpSocket>> held_;
};

// An address on 127.0.0.1 where nothing listens, so a connection is refused.
QString RefusingUrl(const QString& path);
