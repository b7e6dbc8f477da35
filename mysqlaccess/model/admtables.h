#pragma once

#include "mysqlaccess/model/createtabletext.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace mysqlaccess {

class TAdmDatabase;
class TAdmTable;
class TMySQLServer;

// Type classes of TAdmField.
enum TAdmTypeClass : quint8 {
    tcInteger = 0,
    tcFloat = 1,
    tcCharacter = 2,
    tcDateTime = 3,
    tcBlobText = 4,
    tcSet = 5,
    tcEnum = 6,
};

// Index kinds of TAdmIndex.
enum TAdmIndexKind : quint8 { ikIndex = 0, ikPrimary = 1, ikUnique = 2, ikFulltext = 3 };

// A list that owns its items, in the order they were added.
template<typename Item>
class TAdmCollection {
public:
    int Count() const { return static_cast<int>(m_items.size()); }
    Item* GetItem(int index) const { return m_items.at(static_cast<size_t>(index)).get(); }
    void Clear() { m_items.clear(); }
    void Delete(int index) { m_items.erase(m_items.begin() + index); }
    void Remove(const Item* item) { Take(item); }
    Item* Adopt(std::unique_ptr<Item> item) { return append(std::move(item)); }
    // Out of the list, still alive; empty when the item is not in it.
    std::unique_ptr<Item> Take(const Item* item)
    {
        for (size_t i = 0; i < m_items.size(); ++i)
            if (m_items[i].get() == item) {
                std::unique_ptr<Item> taken = std::move(m_items[i]);
                m_items.erase(m_items.begin() + std::ptrdiff_t(i));
                return taken;
            }
        return nullptr;
    }

protected:
    Item* append(std::unique_ptr<Item> item)
    {
        m_items.push_back(std::move(item));
        return m_items.back().get();
    }

private:
    std::vector<std::unique_ptr<Item>> m_items;
};

struct TAdmField {
    TAdmTable* Table = nullptr;
    QString Name;
    QString OldName;
    QString TypeName;
    quint8 TypeClass = 0;
    qint32 Length = 0;
    qint32 Decimals = 0;
    bool AllowNulls = false;
    bool AutoInc = false;
    bool Unsigned = false;
    bool ZeroFilled = false;
    bool Binary = false;
    QString Default;
    // False: the column has no default at all, which Default = "" cannot say.
    bool HasDefault = false;
    // Default is an expression as the server writes it, not a text: sent back as
    // it is. A default the user types is a text, as ever.
    bool DefaultIsExpression = false;
    // The default as the server keeps it, a literal of its bytes ("0x00FF",
    // "_utf8mb4 0x61F09F9880"), sent in its place while Default is still the text
    // it was loaded as (LoadedDefault); empty for a default typed or not read so.
    QString DefaultLiteral;
    QString LoadedDefault;
    // An ENUM's or SET's members, quoted and written as the session reads them.
    QString Values;
    QString Position;
    // What the designer does not show, kept when a column is changed.
    QString OnUpdate;  // "current_timestamp(6)" of "on update current_timestamp(6)"
    QString Collation; // the column's own collation
    QString Comment;
    bool Generated = false; // a virtual or stored generated column
    QString Check;          // the column's own CHECK, as the server writes it
    bool Invisible = false; // left out of "select *"
    bool Compressed = false;
    // A column of a system-versioned table kept out of its history.
    bool WithoutVersioning = false;

    // Stores the name; a known type name (exact case) sets TypeClass, others leave it.
    void SetFieldType(const QString& name);
};

class TAdmFields : public TAdmCollection<TAdmField> {
public:
    TAdmField* AddItem(TAdmTable* owner);
};

struct TAdmIndexField {
    TAdmTable* Table = nullptr;
    QString IndexName;
    QString ColumnName;
    qint32 SeqInIndex = 0;
    QString SubPart;
};

class TAdmIndexFields : public TAdmCollection<TAdmIndexField> {
public:
    TAdmIndexField* AddItem(TAdmTable* owner);
};

struct TAdmIndex {
    TAdmTable* Table = nullptr;
    QString Name;
    QString OldName;
    bool Unique = false;
    QString Collation;
    QString Cardinality;
    QString Packed;
    quint8 Kind = ikIndex;
    TAdmIndexFields Fields;
};

class TAdmIndexes : public TAdmCollection<TAdmIndex> {
public:
    TAdmIndex* AddItem(TAdmTable* owner);
    // Without regard to case.
    TAdmIndex* FindIndex(const QString& name) const;
};

// One table with its columns, indexes and the texts "show table status" gave.
class TAdmTable {
public:
    QString Name;
    TAdmFields Fields;
    TAdmIndexes Indexes;
    TAdmDatabase* Database = nullptr;
    // The database's connection, which the loaders read through.
    TMySQLServer* Server = nullptr;
    QString Type, Row_format, Rows, Avg_row_length, Data_length, Max_data_length, Index_length, Data_free, Auto_increment,
        Create_time, Update_time, Check_time, Create_options, Comment;
    bool Checksum = false;
    bool DelayKeyWrite = false;
    // The table's own CHECK constraints, read with the columns.
    QList<TableCheck> Checks;
    // Windows that hold the table; a held table never leaves memory with the list.
    int Holders = 0;

    // Both read through the database's connection; errors pass to the caller.
    bool LoadFields();
    bool LoadIndexes();
};

// The tables of one database; each new one reads through the database's connection.
class TAdmTables : public TAdmCollection<TAdmTable> {
public:
    explicit TAdmTables(TMySQLServer* server = nullptr)
        : m_server(server)
    {
    }
    TAdmTable* AddItem(TAdmDatabase* owner);

private:
    TMySQLServer* m_server;
};

class TDataSet;
// Copies the status columns of the dataset's current row into the table.
void copyTableStatus(TAdmTable& table, const TDataSet& ds);

// The names of the status columns in the order of TAdmTable's status fields.
const QStringList& TableStatusColumns();
// The status field of a table by its column name; null for another name.
QString* TableStatusField(TAdmTable& table, const QString& column);

// The name as the server needs it: backticks where it holds other characters or is
// reserved, the program's reserved words given to the server first. Unchanged
// without a server.
QString AdmQuoteName(TMySQLServer* server, const QString& name);
// The connected session's sql_mode has NO_BACKSLASH_ESCAPES: a backslash in a
// string literal is then a backslash, and the server's listings, written with
// backslash escapes whatever the mode, must be rewritten before they are sent back.
bool AdmNoBackslashEscapes(TMySQLServer* server);
// Each line of the text quoted as above, joined by "," after a leading blank.
QString AdmQuoteNameList(TMySQLServer* server, const QString& text);
// The same for names that may hold line breaks themselves.
QString AdmQuoteNames(TMySQLServer* server, const QStringList& names);

} // namespace mysqlaccess
