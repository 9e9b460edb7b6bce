#pragma once

#include <QByteArrayList>
#include <QHostAddress>
#include <QNetworkDatagram>
#include <QTcpServer>
#include <QTcpSocket>
#include <QUdpSocket>
#include <QUrl>

// A host a page must not reach: one port on address, open for TCP and UDP
// alike. It counts every TCP connection and UDP datagram that arrives, notes
// each HTTP request line, and answers a request with a short page.
class OtherHost
{
public:
    explicit OtherHost(const QHostAddress &address = QHostAddress::LocalHost)
    {
        QObject::connect(&tcp, &QTcpServer::newConnection, [this] {
            while (QTcpSocket *socket = tcp.nextPendingConnection()) {
                ++connections;
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
                    const QByteArray head = socket->readAll();
                    requestLines << head.left(head.indexOf('\r'));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html\r\nContent-Length: 2\r\n"
                                  "Connection: close\r\n\r\nok");
                    socket->disconnectFromHost();
                });
                QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        QObject::connect(&udp, &QUdpSocket::readyRead, [this] {
            while (udp.hasPendingDatagrams()) {
                udp.receiveDatagram();
                ++datagrams;
            }
        });
        // A port free for both protocols.
        for (int attempt = 0; attempt < 20 && !udp.isValid(); ++attempt) {
            tcp.close();
            if (tcp.listen(address) && !udp.bind(address, tcp.serverPort()))
                udp.close();
        }
    }

    bool listening() const { return tcp.isListening() && udp.state() == QAbstractSocket::BoundState; }
    quint16 port() const { return tcp.serverPort(); }
    QString origin() const { return QStringLiteral("http://%1:%2").arg(tcp.serverAddress().toString()).arg(port()); }
    bool reached() const { return connections > 0 || datagrams > 0; }

    int connections = 0;
    int datagrams = 0;
    QByteArrayList requestLines; // "GET /path HTTP/1.1", as they came

private:
    QTcpServer tcp;
    QUdpSocket udp;
};
