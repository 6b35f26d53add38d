#pragma once

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <utility>

class QNetworkAccessManager;
class Window;

// A reply's header fields in the order the server sent them.
using HTTPHeaders = QList<std::pair<QString, QString>>;

// An HTTP client that sits on a window as an undrawn control. Get returns at once; the answer
// comes later on the user-interface thread as PageReceived or Error. There is no time limit of
// its own: a request waits until the server answers, the connection fails, or its window
// closes, which aborts it without an event. A body is read only up to kBodyLimit: anyone on the
// path can answer a plain HTTP request, and what comes beyond that is dropped with the transfer.
class HTTPSocket : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kBodyLimit = 1024 * 1024;

    explicit HTTPSocket(QObject* parent);
    ~HTTPSocket() override;
    HTTPSocket(const HTTPSocket&) = delete;
    HTTPSocket& operator=(const HTTPSocket&) = delete;

    // Starts a GET of the address; a request still under way is dropped first.
    void Get(const QString& address);
    // Drops the request under way, if any; neither event follows.
    void Abort();
    [[nodiscard]] bool Busy() const { return reply_ != nullptr; }

    // Every answer that carries an HTTP status comes here, an error status too. The content is
    // the body decoded as a text file is: UTF-8 when it is valid, Windows-1252 otherwise.
    std::function<void(const QString& url, int httpStatus, const HTTPHeaders& headers,
                       const QString& content)>
        PageReceived;
    // A failure to find the host, to connect or to keep the connection, with the network
    // client's error number (1 is a refused connection).
    std::function<void(int code)> Error;

private:
    void Read(QNetworkReply* reply);
    void Finished(QNetworkReply* reply);
    void Deliver(const QVariant& status, QNetworkReply::NetworkError error,
                 const HTTPHeaders& headers, bool cutAtLimit);

    QNetworkAccessManager* manager_;
    QNetworkReply* reply_ = nullptr;
    QByteArray body_;
    QString address_;
    QPointer<Window> ownerWindow_;
};
