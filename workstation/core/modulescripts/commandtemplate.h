#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <map>
#include <vector>

namespace workstation {

// The script variables: names are kept in upper case; an unset name reads as "".
class ScriptVariables {
public:
    QString Get(const QString& name) const;
    // The value, made present (empty) when it was not.
    QString Use(const QString& name);
    void Set(const QString& name, const QString& value);
    bool Contains(const QString& name) const;
    void Clear() { m_values.clear(); }
    const std::map<QString, QString>& Values() const { return m_values; }

private:
    std::map<QString, QString> m_values;
};

// One field of an answer template.
struct COMMAND_DATA {
    enum Kind : unsigned char { Int = 0, Char = 1 };
    Kind kind = Int;
    std::int32_t offset = 0; // from the first payload byte
    std::int32_t size = 0;
    QString name; // upper case, may be empty
    QString value;
};

// Widths and payloads beyond these are cut: they are far above what the hub
// carries, so the hub refuses them, and nothing overflows or grows on the way.
inline constexpr int kMaxTemplateWidth = 1 << 16;
inline constexpr int kMaxTemplatePayload = 1 << 20;

// The payload a template describes (texts in code page 1251); variables it refers
// to are made present.
QByteArray BuildCommandData(const QString& dataTemplate, ScriptVariables& variables);

// The fields an answer template describes, in template order.
std::vector<COMMAND_DATA> ParseCommandData(const QString& dataTemplate);
// The payload size the fields need (64 bits: many wide fields cannot wrap).
std::int64_t CommandDataSize(const std::vector<COMMAND_DATA>& fields);
// Reads every field from the packet (INT as signed decimal, CHAR up to its first
// zero byte); false, and nothing read, when the packet does not hold them all.
bool ReadCommandData(std::vector<COMMAND_DATA>& fields, const unsigned char* packet, int length);

// Replaces each "%NAME%" by the variable's value; "%%" stays as it is, an unclosed
// "%" leaves the rest unchanged.
// Moves pos past the blanks (spaces only) it stands on.
void SkipBlanks(const QString& text, qsizetype& pos);

QString SubstituteVariables(const QString& text, const ScriptVariables& variables);

// A zero-ended 1251 text inside [offset, offset + size) of a packet; bytes past
// `length` count as zero.
QString PacketText(const unsigned char* packet, int length, int offset, int size);

// A little-endian IEEE double at the given bytes.
double PacketFloat64(const unsigned char* bytes);

} // namespace workstation
