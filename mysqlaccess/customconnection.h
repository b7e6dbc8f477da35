#pragma once

#include <functional>
#include <vector>

namespace mysqlaccess {

class TDataSet;

// The connection base: Connected, LoginPrompt, the four events and the registered
// clients. Connecting runs BeforeConnect, DoConnect, the clients' notification and
// AfterConnect; disconnecting runs BeforeDisconnect, the notification, DoDisconnect
// and AfterDisconnect.
class TCustomConnection {
public:
    using ConnectEvent = std::function<void(TCustomConnection& sender)>;
    using ConnectChange = std::function<void(bool connecting)>;
    // The connection object itself goes away: the client must forget it.
    using ConnectionGone = std::function<void()>;

    TCustomConnection() = default;
    virtual ~TCustomConnection() = default;
    TCustomConnection(const TCustomConnection&) = delete;
    TCustomConnection& operator=(const TCustomConnection&) = delete;

    bool Connected() const { return GetConnected(); }
    void SetConnected(bool value);
    void Open() { SetConnected(true); }
    void Close() { SetConnected(false); }

    bool LoginPrompt() const { return m_loginPrompt; }
    void SetLoginPrompt(bool value) { m_loginPrompt = value; }

    ConnectEvent BeforeConnect;
    ConnectEvent AfterConnect;
    ConnectEvent BeforeDisconnect;
    ConnectEvent AfterDisconnect;

    virtual void RegisterClient(TDataSet* client, ConnectChange callback, ConnectionGone gone = {});
    virtual void UnRegisterClient(TDataSet* client);
    int DataSetCount() const { return static_cast<int>(m_clients.size()); }
    TDataSet* DataSets(int index) const { return m_clients.at(static_cast<size_t>(index)).client; }

protected:
    virtual void DoConnect() {}
    virtual void DoDisconnect() {}
    virtual bool GetConnected() const = 0;
    void SendConnectEvent(bool connecting);
    // For the derived destructor, once it has disconnected: afterwards no client
    // is registered.
    void SendConnectionGone();

    struct Client {
        TDataSet* client;
        ConnectChange callback;
        ConnectionGone gone;
    };
    std::vector<Client> m_clients;

private:
    bool m_loginPrompt = false;
};

} // namespace mysqlaccess
