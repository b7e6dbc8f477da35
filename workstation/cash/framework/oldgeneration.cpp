/*
 * Packet queue, request builder and answer readers of the older request scheme. CIOWinZelk
 * installs itself in the registry as the queue for as long as it lives, so cash packets arrive
 * through Push. Requests build a header packet and send it through the hub. Answers take entries
 * back out with Pop, oldest first.
 */
#include "workstation/cash/framework/oldgeneration.h"

#include "common/hubframe/modulepacket.h"
#include "workstation/cash/framework/cashrequest.h"
#include "workstation/cash/framework/cashrequests.h"
#include "workstation/core/services/modulesender.h"

#include <numeric>

namespace workstation {

// FIFO: the oldest entry is moved out and erased from the front, shifting the rest.
int CIOEntity::Pop(std::vector<unsigned char>& data)
{
    if (m_entries.empty())
        return 0;
    data = std::move(m_entries.front());
    m_entries.erase(m_entries.begin());
    return int(data.size());
}

void CIOEntity::Push(const unsigned char* packet, int length)
{
    m_entries.emplace_back(packet, packet + length);
}

// The sum of all entry sizes in bytes; 0 for an empty queue.
int CIOEntity::TotalLength() const
{
    return std::accumulate(m_entries.begin(), m_entries.end(), 0,
                           [](int sum, const std::vector<unsigned char>& entry) { return sum + int(entry.size()); });
}

CIOWinZelk::CIOWinZelk(CashRequestRegistry& registry, ModuleSender& sender)
    : m_registry(registry)
    , m_sender(sender)
{
    // Registered on construction and unregistered in the destructor; copying is deleted, so only
    // one object does both.
    m_registry.SetQueue(this);
    Clear();
}

CIOWinZelk::~CIOWinZelk()
{
    m_registry.SetQueue(nullptr);
    Clear();
}

bool CIOWinZelk::Send(const unsigned char* packet, int length)
{
    return m_sender.SendPacket(common::ModulePacket::fromBytes(packet, length));
}

int CRequestBuilderIOWinZelk2Cmd::Build(std::vector<unsigned char>& packet)
{
    // The source is 1 unless SetSource changed it, and the destination is always the cash module.
    packet = common::ModulePacket(GetSource(), common::hubmodule::kCash, m_command).bytes;
    return int(packet.size());
}

int CRequestIOWinZelk::Send()
{
    CRequestBuilderIOWinZelk2Cmd builder(m_command);
    std::vector<unsigned char> packet;
    const int length = builder.Build(packet);
    return m_io.Send(packet.data(), length) ? 1 : 0;
}

// Takes one entry and clears the rest of the queue. It returns 1 even when the queue was empty.
int CAnswerIOWinZelk::Receive()
{
    std::vector<unsigned char> entry;
    m_io.Pop(entry);
    m_io.Clear();
    return 1;
}

int CAnswerIOWinZelk2CashInfo::Receive()
{
    std::vector<unsigned char> entry;
    const int length = m_io.Pop(entry);
    if (length == 0)
        return 0;
    // An entry that is not a 224 answer has already been popped and is lost; the rest of the queue
    // stays and 0 is returned.
    if (length < common::hubpacket::kHeaderWords
        || common::hubpacket::readInt32(entry.data(), common::hubpacket::kCommandOffset) != cashcmd::kSerialNumber)
        return 0;
    // Only a command that is a CCashInfo receives the serial number.
    if (auto* info = dynamic_cast<CCashInfo*>(m_command))
        info->serialNumber = answerText(entry.data(), length, cashanswer::kSerialOffset);
    m_io.Clear();
    return 1;
}

// Both parts are pointed back at this command. The command holds references to them, so they must
// outlive it.
CCommandEntity::CCommandEntity(IRequest& request, CAnswerEntity& answer)
    : m_request(request)
    , m_answer(answer)
{
    m_answer.SetCommand(this);
    m_request.SetCommand(this);
}

} // namespace workstation
