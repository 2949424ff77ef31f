/*
 * Serves the browser tests from a local socket and records which paths they fetched. The
 * constructor listens on a port the system picks and hands each accepted socket to Read through
 * its readyRead signal. Read gathers bytes per socket in m_partial until the header ends, then
 * takes the path from the request line, counts it in m_counts, writes one whole response and
 * disconnects. Tests read the tally through Count and Total.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

namespace tavlesrv::test {

// A tiny HTTP server on 127.0.0.1 in the test's own thread that counts the requests per
// path. "/fail" answers 500 with a page of its own, "/favicon.ico" 404, everything else 200
// with a page titled "Side <path>". Each answer closes its connection.
class LocalWebServer : public QObject {
public:
    LocalWebServer() {
        // Port 0 lets the system choose a free port, so parallel runs don't collide; Port()
        // reports the one chosen.
        m_server.listen(QHostAddress::LocalHost, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = m_server.nextPendingConnection()) {
                // Parented to the server so sockets still open die with it; finished ones are
                // freed by deleteLater on disconnect.
                socket->setParent(this);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket] { Read(socket); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }

    quint16 Port() const { return m_server.serverPort(); }
    QString Address(const QString& path) const {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(Port()).arg(path);
    }
    int Count(const QByteArray& path) const { return m_counts.value(path); }
    // Every request but the browser's own icon.
    int Total() const {
        int total = 0;
        // The browser may ask for its icon at any time, so leaving it out keeps Total tied to the
        // test's own navigation.
        for (auto it = m_counts.begin(); it != m_counts.end(); ++it)
            if (it.key() != "/favicon.ico") total += it.value();
        return total;
    }

private:
    void Read(QTcpSocket* socket) {
        // The first chunk creates an empty entry here; later chunks of the same request append to
        // it.
        QByteArray& request = m_partial[socket];
        request += socket->readAll();
        // Until the blank line that ends the header has come, wait for the next readyRead; a
        // request body is never read.
        if (!request.contains("\r\n\r\n")) return;
        // For "GET /a?b=1 HTTP/1.1" the second space-separated part is "/a?b=1"; the path is kept
        // as sent, so an encoded blank counts as "%20".
        const QByteArray path = request.left(request.indexOf("\r\n")).split(' ').value(1);
        // Dropped before the reply so the entry cannot outlive the socket it is keyed on.
        m_partial.remove(socket);
        ++m_counts[path];
        QByteArray status = "200 OK";
        QByteArray body = "<html><head><title>Side " + path + "</title></head><body><h1>Side " +
                          path + "</h1><p>Ei side frå testtenaren.</p></body></html>";
        if (path == "/fail") {
            status = "500 Internal Server Error";
            body = "<html><head><title>Feil 500</title></head><body>Feil</body></html>";
        } else if (path == "/favicon.ico") {
            status = "404 Not Found";
            body.clear();
        }
        // Content-Length is the body's byte count, 0 for the icon's empty body.
        socket->write("HTTP/1.1 " + status +
                      "\r\nContent-Type: text/html; charset=utf-8\r\nCache-Control: no-store\r\n"
                      "Connection: close\r\nContent-Length: " +
                      QByteArray::number(body.size()) + "\r\n\r\n" + body);
        // Qt closes only after the pending write has gone out, so the whole response reaches the
        // client.
        socket->disconnectFromHost();
    }

    QTcpServer m_server;
    QHash<QByteArray, int> m_counts;
    QHash<QTcpSocket*, QByteArray> m_partial;
};

}  // namespace tavlesrv::test
