/*
 * Answers HTTP requests on the loopback address, over TLS once a certificate is set, and can
 * stall, cut off or garble an answer on request. Bytes gather per socket in m_buffers until a
 * request is whole; it is then logged, announced by a signal and answered from a route, else from
 * the served folder, else with 404. The work is driven by socket signals, so the owning thread
 * must keep its event loop turning. Call listen() before url(), which needs the port.
 */
#include "LoopbackServer.h"

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>

QByteArray LoopbackServer::Request::header(const QByteArray &name) const
{
    // The first header of that name wins; a missing one and an empty one both come back empty.
    for (const auto &h : headers)
        if (h.first.compare(name, Qt::CaseInsensitive) == 0)
            return h.second;
    return {};
}

LoopbackServer::LoopbackServer(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &LoopbackServer::onNewConnection);
}

LoopbackServer::~LoopbackServer()
{
    // Open sockets die with m_server, after m_buffers: they must not report back by then.
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->disconnect(this);
}

bool LoopbackServer::listen(quint16 port)
{
    // IPv4 loopback only, so a client that connects to ::1 does not get here.
    return m_server.listen(QHostAddress::LocalHost, port);
}

void LoopbackServer::useTls(const QList<QSslCertificate> &chain, const QSslKey &key)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // The first certificate of the chain becomes localCertificate(), which is what
    // incomingConnection() and url() test to choose between plain and TLS.
    tls.setLocalCertificateChain(chain);
    tls.setPrivateKey(key);
    // Clients are not asked for a certificate of their own.
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    // Copied into each socket as it is accepted, so connections already open stay as they are.
    m_server.tls = tls;
}

void LoopbackServer::Listener::incomingConnection(qintptr descriptor)
{
    if (tls.localCertificate().isNull()) {
        QTcpServer::incomingConnection(descriptor);
        return;
    }
    // Being a child of the listener lets close() and the destructor find the socket.
    auto *socket = new QSslSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Has to come before startServerEncryption(), which needs the certificate and key for the
    // handshake.
    socket->setSslConfiguration(tls);
    // A client that refuses the certificate just goes away.
    connect(socket, &QSslSocket::sslErrors, socket, [socket] { socket->abort(); });
    socket->startServerEncryption();
    addPendingConnection(socket);
}

void LoopbackServer::close()
{
    // This only ends listening; accepted sockets live on, hence the aborts below. Their
    // disconnected handler uses deleteLater(), so the list being walked stays valid.
    m_server.close();
    for (QTcpSocket *socket : m_server.findChildren<QTcpSocket *>())
        socket->abort();
}

QUrl LoopbackServer::url(const QString &path) const
{
    const QString scheme = m_server.tls.localCertificate().isNull() ? QStringLiteral("http") : QStringLiteral("https");
    return QUrl(QStringLiteral("%1://127.0.0.1:%2%3").arg(scheme).arg(port()).arg(path));
}

QString LoopbackServer::hostAndPort() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void LoopbackServer::route(const QByteArray &path, const Response &response)
{
    // Replaces an earlier response for the path. Lookups drop the query, so the key must not
    // contain one.
    m_routes.insert(path, response);
}

void LoopbackServer::route(const QByteArray &path, const QByteArray &html)
{
    Response r;
    r.body = html;
    route(path, r);
}

void LoopbackServer::serveFolder(const QString &folder, const QByteArray &prefix, const QByteArray &index)
{
    m_folder = folder;
    m_folderPrefix = prefix;
    m_folderIndex = index;
}

QList<LoopbackServer::Request> LoopbackServer::requestsFor(const QByteArray &path) const
{
    QList<Request> found;
    // The query is ignored: a request for "/a?x=1" is found under "/a".
    for (const Request &r : m_requests)
        if (r.target.split('?').first() == path)
            found.append(r);
    return found;
}

void LoopbackServer::onNewConnection()
{
    // One signal may stand for several waiting connections, so the queue is emptied.
    while (QTcpSocket *socket = m_server.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { onReadyRead(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            // Forgets a half-received request, so that a later socket at the same address does not
            // start with its bytes.
            m_buffers.remove(socket);
            socket->deleteLater();
        });
    }
}

void LoopbackServer::onReadyRead(QTcpSocket *socket)
{
    QByteArray &buffer = m_buffers[socket];
    buffer += socket->readAll();
    // One read may bring several requests or only part of one; an incomplete rest stays in the
    // buffer for the next read.
    for (;;) {
        const int headerEnd = buffer.indexOf("\r\n\r\n");
        if (headerEnd < 0)
            return;
        // Splitting at the line feed leaves a carriage return on each line, which trimmed() takes
        // off.
        const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
        Request request;
        const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
        request.method = requestLine.value(0);
        request.target = requestLine.value(1);
        // Stays 0 without a Content-Length header; the body's length is taken from that header
        // alone.
        qsizetype contentLength = 0;
        for (int i = 1; i < lines.size(); ++i) {
            const QByteArray line = lines.at(i).trimmed();
            const int colon = line.indexOf(':');
            if (colon <= 0)
                continue;
            const QByteArray name = line.left(colon).trimmed();
            const QByteArray value = line.mid(colon + 1).trimmed();
            request.headers.append({name, value});
            if (name.compare("Content-Length", Qt::CaseInsensitive) == 0)
                contentLength = value.toLongLong();
        }
        // The 4 is the blank line's own bytes: a head of 100 bytes with a body of 20 needs 124.
        // Until then nothing is removed, and the head is parsed again on the next read.
        if (buffer.size() < headerEnd + 4 + contentLength)
            return;
        request.body = buffer.mid(headerEnd + 4, contentLength);
        buffer.remove(0, headerEnd + 4 + contentLength);
        // Logged before the signal, so a slot finds it in requests(); a directly connected slot
        // can still set the route that answers this request.
        m_requests.append(request);
        Q_EMIT requestReceived(request.target.split('?').first());
        answer(socket, request);
    }
}

LoopbackServer::Response LoopbackServer::responseFor(const QByteArray &path) const
{
    if (m_routes.contains(path))
        return m_routes.value(path);

    Response r;
    // The added slash keeps a prefix "/host" from matching "/hostile".
    if (!m_folder.isEmpty() && (path == m_folderPrefix || path.startsWith(QByteArray(m_folderPrefix + '/')))) {
        QByteArray relative = path.mid(m_folderPrefix.size());
        if (relative.isEmpty() || relative == "/")
            relative = "/" + m_folderIndex;
        const QString cleaned = QDir::cleanPath(QString::fromUtf8(QByteArray::fromPercentEncoding(relative)));
        // Without its leading slash the path counts as relative; QDir would return an absolute one
        // unchanged, outside the folder.
        const QString file = QDir(m_folder).filePath(cleaned.mid(1));
        // Only files inside the served folder.
        if (!cleaned.startsWith(QLatin1String("/..")) && QFileInfo(file).isFile()) {
            QFile f(file);
            if (f.open(QIODevice::ReadOnly)) {
                r.body = f.readAll();
                r.contentType = QMimeDatabase().mimeTypeForFile(file).name().toUtf8();
                if (r.contentType.startsWith("text/"))
                    r.contentType += "; charset=utf-8";
                return r;
            }
        }
    }
    r.status = 404;
    r.body = "<!doctype html><title>404</title><p>Not found";
    return r;
}

void LoopbackServer::answer(QTcpSocket *socket, const Request &request)
{
    Response response = responseFor(request.target.split('?').first());
    if (!response.cookie.isEmpty()) {
        // "a=1; b=2" splits into "a=1" and " b=2", hence the trimming when they are compared.
        const QList<QByteArray> cookies = request.header("Cookie").split(';');
        if (std::none_of(cookies.begin(), cookies.end(),
                         [&response](const QByteArray &c) { return c.trimmed() == response.cookie; })) {
            // A fresh response, so the refusal goes out without the route's delay, headers or
            // behaviour.
            response = Response();
            response.status = 403;
            response.body = "<!doctype html><title>403</title><p>Not signed in";
        }
    }
    // Holds copies of the response and request, because a delayed send runs after this function
    // has returned.
    auto send = [socket, response, request] {
        if (socket->state() != QAbstractSocket::ConnectedState)
            return;
        switch (response.behaviour) {
        case Behaviour::Silent:
            return;
        case Behaviour::Garbage:
            socket->write(QByteArray(4096, '\x07') + "\r\n\r\nnot http at all\r\n");
            socket->disconnectFromHost();
            return;
        case Behaviour::Answer:
        case Behaviour::ResetMidway:
        case Behaviour::StallMidway:
        case Behaviour::CutMidway:
            break;
        }
        QByteArray head = "HTTP/1.1 " + QByteArray::number(response.status) + " X\r\n";
        head += "Content-Type: " + response.contentType + "\r\n";
        // Gives the full size even when half is sent: for 1000 bytes the client is promised 1000
        // and gets 500, so it can tell that the body is incomplete.
        head += "Content-Length: " + QByteArray::number(response.body.size()) + "\r\n";
        head += "Cache-Control: no-store\r\n";
        for (const auto &h : response.headers)
            head += h.first + ": " + h.second + "\r\n";
        head += "\r\n";
        if (response.behaviour == Behaviour::ResetMidway) {
            socket->write(head + response.body.left(response.body.size() / 2));
            // Hands the half to the system first, since abort() throws away what is still
            // buffered.
            socket->flush();
            socket->abort();
            return;
        }
        if (response.behaviour == Behaviour::CutMidway) {
            socket->write(head + response.body.left(response.body.size() / 2));
            // Unlike abort(), this closes only after the written bytes have gone out.
            socket->disconnectFromHost();
            return;
        }
        if (response.behaviour == Behaviour::StallMidway) {
            socket->write(head + response.body.left(response.body.size() / 2));
            return;
        }
        // A HEAD is answered with the headers alone, as HTTP wants.
        socket->write(request.method == "HEAD" ? head : head + response.body);
    };
    if (response.delayMs > 0)
        QTimer::singleShot(response.delayMs, socket, send);
    else
        send();
}
