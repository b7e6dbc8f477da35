/*
 * Carries out the open and close sequence of the connection base and keeps its list of registered
 * datasets. On opening, the clients hear of the change after DoConnect; on closing, they hear of
 * it before DoDisconnect. Each of these runs between the optional Before and After events.
 */
#include "mysqlaccess/customconnection.h"

#include <algorithm>
#include <utility>

namespace mysqlaccess {

void TCustomConnection::SetConnected(bool value)
{
    // Asking for the state already held fires no event and calls neither hook.
    if (value == GetConnected())
        return;
    if (value) {
        if (BeforeConnect)
            BeforeConnect(*this);
        DoConnect();
        SendConnectEvent(true);
        if (AfterConnect)
            AfterConnect(*this);
    } else {
        if (BeforeDisconnect)
            BeforeDisconnect(*this);
        SendConnectEvent(false);
        DoDisconnect();
        if (AfterDisconnect)
            AfterDisconnect(*this);
    }
}

void TCustomConnection::RegisterClient(TDataSet* client, ConnectChange callback, ConnectionGone gone)
{
    m_clients.push_back({client, std::move(callback), std::move(gone)});
}

void TCustomConnection::UnRegisterClient(TDataSet* client)
{
    // Removes every entry for that dataset, so one registered twice leaves entirely.
    std::erase_if(m_clients, [client](const Client& c) { return c.client == client; });
}

void TCustomConnection::SendConnectEvent(bool connecting)
{
    // A callback may close its dataset, which may unregister it or others: walk a
    // copy and skip whoever left meanwhile.
    const std::vector<Client> clients = m_clients;
    for (const Client& c : clients) {
        const bool stillThere
            = std::any_of(m_clients.begin(), m_clients.end(), [&](const Client& now) { return now.client == c.client; });
        if (stillThere && c.callback)
            c.callback(connecting);
    }
}

void TCustomConnection::SendConnectionGone()
{
    // The list is already empty before any gone callback runs.
    const std::vector<Client> clients = std::exchange(m_clients, {});
    for (const Client& c : clients)
        if (c.gone)
            c.gone();
}

} // namespace mysqlaccess
