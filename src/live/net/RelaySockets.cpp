// The relay's sockets on Qt Network, behind the interfaces of live/RelayNetwork.h.
#include "live/RelayNetwork.h"

#include <QHostAddress>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

namespace
{

class TQtRelaySocket final : public TRelaySocket
{
public:
    // `accepted`: a connection of a listener, which stays its socket's parent.
    TQtRelaySocket(QTcpSocket *socket, bool accepted) : FSocket(socket), FAccepted(accepted)
    {
        // Each handler is copied before the call: it may destroy this object, and with it
        // the handler being run.
        QObject::connect(FSocket, &QTcpSocket::connected, [this] { Call(FHandlers.Connected); });
        QObject::connect(FSocket, &QTcpSocket::readyRead, [this] { Call(FHandlers.ReadyRead); });
        QObject::connect(FSocket, &QTcpSocket::bytesWritten,
                         [this] { Call(FHandlers.BytesWritten); });
        QObject::connect(FSocket, &QTcpSocket::disconnected,
                         [this] { Call(FHandlers.Disconnected); });
        QObject::connect(FSocket, &QTcpSocket::errorOccurred, [this](QAbstractSocket::SocketError) {
            const auto handler = FHandlers.Error;
            if (handler)
                handler(FSocket->errorString());
        });
    }

    ~TQtRelaySocket() override
    {
        if (!FSocket)
            return; // its listener went first and took it along
        FSocket->disconnect();
        FSocket->abort();
        // An accepted connection may be dropped from inside one of its own signals, so it goes
        // later; its listener deletes it at the latest. The sender's own socket is only ever
        // destroyed with the sender.
        if (FAccepted)
            FSocket->deleteLater();
        else
            delete FSocket.data();
    }

    void SetHandlers(THandlers handlers) override { FHandlers = std::move(handlers); }
    void ConnectTo(const QString &address, quint16 port) override
    {
        FSocket->connectToHost(QHostAddress(address), port);
    }
    bool Unconnected() const override
    {
        return FSocket->state() == QAbstractSocket::UnconnectedState;
    }
    void Write(const char *data, qint64 size) override { FSocket->write(data, size); }
    qint64 BytesToWrite() const override { return FSocket->bytesToWrite(); }
    qint64 BytesAvailable() const override { return FSocket->bytesAvailable(); }
    QByteArray Read(qint64 maxSize) override { return FSocket->read(maxSize); }
    void SetReadBufferSize(qint64 size) override { FSocket->setReadBufferSize(size); }
    QString PeerAddress() const override { return FSocket->peerAddress().toString(); }
    QString ErrorText() const override { return FSocket->errorString(); }
    void Abort() override { FSocket->abort(); }

private:
    static void Call(const std::function<void()> &handler)
    {
        const auto copy = handler;
        if (copy)
            copy();
    }

    QPointer<QTcpSocket> FSocket;
    const bool FAccepted;
    THandlers FHandlers;
};

class TQtRelayListener final : public TRelayListener
{
public:
    TQtRelayListener()
    {
        QObject::connect(&FServer, &QTcpServer::newConnection, [this] {
            const auto handler = FHandler;
            if (handler)
                handler();
        });
    }

    void OnNewConnection(std::function<void()> handler) override { FHandler = std::move(handler); }
    bool Listen(const QString &address, quint16 port) override
    {
        return FServer.listen(
            address.isEmpty() ? QHostAddress(QHostAddress::Any) : QHostAddress(address), port);
    }
    quint16 Port() const override { return FServer.serverPort(); }
    QString ErrorText() const override { return FServer.errorString(); }
    void Close() override { FServer.close(); }
    TRelaySocket *NextPendingConnection() override
    {
        QTcpSocket *socket = FServer.nextPendingConnection();
        if (!socket)
            return nullptr;
        return new TQtRelaySocket(socket, true);
    }

private:
    QTcpServer FServer;
    std::function<void()> FHandler;
};

TRelaySocket *CreateSocket()
{
    return new TQtRelaySocket(new QTcpSocket, false);
}

TRelayListener *CreateListener()
{
    return new TQtRelayListener;
}

bool AddressValid(const QString &address)
{
    return !QHostAddress(address).isNull();
}

const TRelayNetworkEntry kEntry{RelayNetworkVersion, &CreateSocket, &CreateListener, &AddressValid};

} // namespace

extern "C" Q_DECL_EXPORT const TRelayNetworkEntry *daxo_net_module()
{
    return &kEntry;
}
