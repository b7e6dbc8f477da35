#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

namespace workstation {

// Escapes a typed text for a place between single quotes (the connection's escape).
using EscapeText = std::function<QString(const QString&)>;

// A whole decimal number that fits an int (surrounding blanks allowed); nullopt
// for anything else, so nothing but a number reaches a statement.
std::optional<int> ReadWholeNumber(const QString& text);
// A whole number, 0 when the text is none.
int WholeNumberOrZero(const QString& text);

// What the editors take from a typed number field, or why they refuse it
// ("<field>: <why>"); a refused field is never stored as 0.
struct TypedField {
    QString stored; // the value as it goes into the statement
    QString problem;
    bool ok() const { return problem.isEmpty(); }
};
// A count (a length, a report number, a discount): a whole number from 0 to
// `max`; an empty field is 0.
TypedField ReadCountField(const QString& field, const QString& text, int max);
// A price in roubles by the rule of every amount, stored in kopecks; an empty
// field is no price (0, a type priced by its nominals or typed at payment).
TypedField ReadPriceField(const QString& field, const QString& text);
// An attribute bound: a number of at least 0 with ',' or '.', written with '.'.
TypedField ReadBoundField(const QString& field, const QString& text);

// The values of one payment type as the editor saves them.
struct PaytypeFields {
    int code = 0;
    QString name;
    QString shortName;
    int cost = 0; // kopecks
    int unit = 0;
    QString attrFieldName;
    int checkType = 0;
    std::optional<int> vendorCode; // NULL when none is chosen
    int phoneLength = 0;
    int accountLength = 0;
    int attrLength = 0;
    QString attrPrefix;
    bool attrIsNumber = false;
    bool dateIntervalInput = false;
    bool printOnCheck = false;
    bool sendToDb = false;
    int ndsInput = 0;
    int receive = 0;
    int refund = 0;
    int accountInput = 0;
    int phoneInput = 0;
    int attrInput = 0;
    int paySources = 0;
    int reportNumber = 0;
    int skidka = 0;
};

// "insert into paytypes SET ..." (add) or "update paytypes SET ... where code =C".
QString PaytypeSaveSql(const PaytypeFields& fields, bool add, const EscapeText& escape);

// The nominals of a type as the editor's grid shows them.
QString NominalsQuery(const QString& code);

// One nominal as the nominal dialog writes it.
struct NominalFields {
    int code = 0;
    int nominal = 0;                    // kopecks
    std::optional<QString> description; // NULL when empty
    bool attrIsNumber = false;
    QString lower; // a decimal number, "-1" for an unused bound
    QString upper;
};
QString NominalInsertSql(const NominalFields& fields, const EscapeText& escape);
QString NominalUpdateSql(const NominalFields& fields, int id, const EscapeText& escape);

// Sub-types: the code follows a literal 0, so an empty code reads as 0.
QString AvailableSubTypesQuery(const QString& code);
QString SubTypesQuery(const QString& code);

// The payment-type list.
extern const QString kPaytypeListQuery;
// Renumbers significance 1..n keeping the list's order; each statement on its own.
QStringList RenumberSignificanceStatements();

} // namespace workstation
