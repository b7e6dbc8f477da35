#pragma once

#include <QString>

#include <vector>

namespace workstation {

class CashRequestRegistry;
class ModuleSender;
class ICommand;

// The older request generation: a packet queue that the router fills with cash
// frames while it exists, request builders and answer parsers on top of it. Only
// the serial-number identification builds it; its queue changes what the router
// does with cash frames meanwhile.
class IIO {
public:
    virtual ~IIO() = default;
    // Takes the oldest entry out into `data`; its length, 0 when the queue is empty
    // (and `data` is left alone).
    virtual int Pop(std::vector<unsigned char>& data) = 0;
    [[nodiscard]] virtual bool Send(const unsigned char* packet, int length) = 0;
    virtual void Push(const unsigned char* packet, int length) = 0;
    virtual void Clear() = 0;
    virtual int TotalLength() const = 0;
};

class CIOEntity : public IIO {
public:
    int Pop(std::vector<unsigned char>& data) override;
    [[nodiscard]] bool Send(const unsigned char*, int) override { return false; }
    void Push(const unsigned char* packet, int length) override;
    void Clear() override { m_entries.clear(); }
    int TotalLength() const override;

private:
    std::vector<std::vector<unsigned char>> m_entries;
};

// The queue registered for the router for its lifetime; sends through the hub.
class CIOWinZelk : public CIOEntity {
public:
    CIOWinZelk(CashRequestRegistry& registry, ModuleSender& sender);
    ~CIOWinZelk() override;
    CIOWinZelk(const CIOWinZelk&) = delete;
    CIOWinZelk& operator=(const CIOWinZelk&) = delete;
    [[nodiscard]] bool Send(const unsigned char* packet, int length) override;

private:
    CashRequestRegistry& m_registry;
    ModuleSender& m_sender;
};

class IRequestBuilder2 {
public:
    virtual ~IRequestBuilder2() = default;
    virtual int Build(std::vector<unsigned char>& packet) = 0;
    virtual int GetSource() const = 0;
    virtual void SetSource(int source) = 0;
};

class CRequestBuilderEntity : public IRequestBuilder2 {
public:
    int Build(std::vector<unsigned char>&) override { return 0; }
    int GetSource() const override { return m_source; }
    void SetSource(int source) override { m_source = source; }

private:
    int m_source = 1;
};

// The 20-byte request header from the workstation to the cash-register module.
class CRequestBuilderIOWinZelk2Cmd : public CRequestBuilderEntity {
public:
    explicit CRequestBuilderIOWinZelk2Cmd(int command)
        : m_command(command)
    {
    }
    int Build(std::vector<unsigned char>& packet) override;

private:
    int m_command;
};

class IRequest {
public:
    virtual ~IRequest() = default;
    virtual int Send() = 0;
    virtual void SetCommand(ICommand* command) = 0;
    virtual ICommand* GetCommand() const = 0;
};

class CRequestEntity : public IRequest {
public:
    explicit CRequestEntity(IIO& io)
        : m_io(io)
    {
    }
    int Send() override { return 0; }
    void SetCommand(ICommand* command) override { m_command = command; }
    ICommand* GetCommand() const override { return m_command; }

protected:
    IIO& m_io;

private:
    ICommand* m_command = nullptr;
};

class CRequestIOWinZelk : public CRequestEntity {
public:
    CRequestIOWinZelk(IIO& io, int command)
        : CRequestEntity(io)
        , m_command(command)
    {
    }
    int Send() override;

private:
    int m_command;
};

class IAnswer {
public:
    virtual ~IAnswer() = default;
    virtual int Receive() = 0;
};

class CAnswerEntity : public IAnswer {
public:
    explicit CAnswerEntity(IIO& io)
        : m_io(io)
    {
    }
    int Receive() override { return 0; }
    void SetCommand(ICommand* command) { m_command = command; }

protected:
    IIO& m_io;
    ICommand* m_command = nullptr;
};

// Takes one entry and empties the queue.
class CAnswerIOWinZelk : public CAnswerEntity {
public:
    using CAnswerEntity::CAnswerEntity;
    int Receive() override;
};

// Takes one entry; a 224 answer's serial number goes into the command (a CCashInfo).
class CAnswerIOWinZelk2CashInfo : public CAnswerEntity {
public:
    using CAnswerEntity::CAnswerEntity;
    int Receive() override;
};

class ICommand {
public:
    virtual ~ICommand() = default;
    virtual IRequest& GetRequest() = 0;
    virtual IAnswer& GetAnswer() = 0;
};

class CCommandEntity : public ICommand {
public:
    CCommandEntity(IRequest& request, CAnswerEntity& answer);
    IRequest& GetRequest() override { return m_request; }
    IAnswer& GetAnswer() override { return m_answer; }

private:
    IRequest& m_request;
    CAnswerEntity& m_answer;
};

class CCashInfo : public CCommandEntity {
public:
    using CCommandEntity::CCommandEntity;
    QString serialNumber;
    QString unused;
};

} // namespace workstation
