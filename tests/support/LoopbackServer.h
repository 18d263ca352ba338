#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QPair>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QUrl>

class QTcpSocket;

// A small HTTP/1.1 server on 127.0.0.1, bound to a free port, for pages the tests serve.
class LoopbackServer final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LoopbackServer)

public:
    struct Request
    {
        QByteArray method;
        QByteArray target; // path and query as sent
        QList<QPair<QByteArray, QByteArray>> headers;
        QByteArray body;

        QByteArray header(const QByteArray &name) const;
    };

    enum class Behaviour {
        Answer,         // send the response
        Silent,         // read the request, never answer
        ResetMidway,    // send half the response, then abort the connection
        StallMidway,    // send half the response, then nothing more
        CutMidway,      // send half the response, then close the connection in order
        Garbage,        // send bytes that are not HTTP
    };

    struct Response
    {
        int status = 200;
        QByteArray contentType = "text/html; charset=utf-8";
        QByteArray body;
        QList<QPair<QByteArray, QByteArray>> headers;
        int delayMs = 0;
        Behaviour behaviour = Behaviour::Answer;
        // Answered only to a request that carries this cookie (name=value); others get 403.
        QByteArray cookie;
    };

    explicit LoopbackServer(QObject *parent = nullptr);
    ~LoopbackServer() override;
    // Binds to `port` (0: any free port). False when the port is taken.
    bool listen(quint16 port = 0);
    // Stops listening and drops the open connections: whoever connects next is refused.
    void close();
    // Speaks HTTPS with this certificate (and its chain) and key from now on; url() says https.
    void useTls(const QList<QSslCertificate> &chain, const QSslKey &key);

    quint16 port() const { return m_server.serverPort(); }
    // http://127.0.0.1:PORT + path
    QUrl url(const QString &path = QStringLiteral("/")) const;
    QString hostAndPort() const;

    void route(const QByteArray &path, const Response &response);
    void route(const QByteArray &path, const QByteArray &html);
    // Serves the files below `folder`; `prefix` maps to the folder, `index` answers the bare prefix.
    void serveFolder(const QString &folder, const QByteArray &prefix, const QByteArray &index);

    const QList<Request> &requests() const { return m_requests; }
    QList<Request> requestsFor(const QByteArray &path) const;
    void clearRequests() { m_requests.clear(); }

Q_SIGNALS:
    void requestReceived(const QByteArray &path);

private:
    void onNewConnection();
    void onReadyRead(QTcpSocket *socket);
    void answer(QTcpSocket *socket, const Request &request);
    Response responseFor(const QByteArray &path) const;

    QHash<QByteArray, Response> m_routes;
    QString m_folder;
    QByteArray m_folderPrefix;
    QByteArray m_folderIndex;
    QList<Request> m_requests;
    QHash<QTcpSocket *, QByteArray> m_buffers;
    // A server whose connections speak TLS once it has a certificate.
    class Listener final : public QTcpServer
    {
    public:
        QSslConfiguration tls;

    protected:
        void incomingConnection(qintptr descriptor) override;
    };

    // Last, so that its sockets go before the state their handlers use.
    Listener m_server;
};
