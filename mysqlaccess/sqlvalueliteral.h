#pragma once

#include <QString>

#include <utility>

namespace mysqlaccess {

class TMySQLDatasetBase;

// A stored value as a statement carries it. A bare hex literal is stored byte for
// byte, so a text sent that way would skip the server's conversion into its column's
// character set (UTF-8 bytes landing in a koi8r or latin1 column). The dataset's
// literal routine sends only bytes as hex and every text as text; it is the only
// maker of this type, and the statement pieces below take nothing else for a value,
// so hex made anywhere else does not compile as a value.
class SqlValueLiteral {
public:
    const QString& text() const { return m_text; }

private:
    explicit SqlValueLiteral(QString text)
        : m_text(std::move(text))
    {
    }
    friend class TMySQLDatasetBase;

    QString m_text;
};

// "name=value", a column set to a value.
QString assignment(const QString& quotedName, const SqlValueLiteral& value);
// "expression=value", in a condition.
QString equalTo(const QString& expression, const SqlValueLiteral& value);
// "(expression=value)", a condition of its own.
QString equality(const QString& expression, const SqlValueLiteral& value);
// "CAST(expression AS BINARY)=CAST(value AS BINARY)": compared as bytes.
QString bytesEquality(const QString& expression, const SqlValueLiteral& value);

} // namespace mysqlaccess
