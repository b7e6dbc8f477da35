/*
 * Compile-time C strings that statement builders piece together, with two printf-style patterns
 * that glue them. Each pattern prints its two or three %s pieces and then a single blank. Chained
 * calls therefore keep neighbouring pieces apart without adding separators by hand, and the
 * finished text ends in one blank. The keywords, type names and punctuation carry no surrounding
 * blanks of their own.
 */
#pragma once

// Lower-case MySQL keywords, type names and punctuation from which statements are
// composed, joined by single blanks through the format texts. The administration
// model and the import plug-in share them.

namespace mysqlaccess {

inline constexpr const char* kKeywordCreate = "create";
inline constexpr const char* kKeywordTable = "table";
inline constexpr const char* kKeywordInsert = "insert";
inline constexpr const char* kKeywordInto = "into";
inline constexpr const char* kKeywordValues = "values";
inline constexpr const char* kKeywordIndex = "index";
inline constexpr const char* kKeywordUnique = "unique";
inline constexpr const char* kKeywordPrimary = "primary";
// Two words already joined by a blank. The pair fills a single %s, so a primary key clause needs
// kFormat2 rather than kFormat3.
inline constexpr const char* kKeywordPrimaryKey = "primary key";
inline constexpr const char* kKeywordNull = "null";
inline constexpr const char* kKeywordNotNull = "not null";
inline constexpr const char* kKeywordUnsigned = "unsigned";

inline constexpr const char* kTypeTinyint = "tinyint";
inline constexpr const char* kTypeSmallint = "smallint";
inline constexpr const char* kTypeMediumint = "mediumint";
inline constexpr const char* kTypeInt = "int";
inline constexpr const char* kTypeInteger = "integer";
inline constexpr const char* kTypeBigint = "bigint";
inline constexpr const char* kTypeReal = "real";
inline constexpr const char* kTypeDouble = "double";
inline constexpr const char* kTypeFloat = "float";
inline constexpr const char* kTypeDecimal = "decimal";
inline constexpr const char* kTypeNumeric = "numeric";
inline constexpr const char* kTypeChar = "char";
inline constexpr const char* kTypeVarchar = "varchar";
inline constexpr const char* kTypeDate = "date";
inline constexpr const char* kTypeTime = "time";
inline constexpr const char* kTypeTimestamp = "timestamp";
inline constexpr const char* kTypeDatetime = "datetime";
inline constexpr const char* kTypeLongtext = "longtext";
inline constexpr const char* kTypeLongblob = "longblob";

// The punctuation is given bare: where a format places it, it is followed by the same trailing
// blank as a keyword.
inline constexpr const char* kComma = ",";
inline constexpr const char* kSemicolon = ";";
inline constexpr const char* kOpenParenthesis = "(";
inline constexpr const char* kCloseParenthesis = ")";

// The trailing blank lets the next formatted piece be appended directly. For example, kFormat2
// with kKeywordCreate and kKeywordTable gives "create table ", ready for the table's name.
inline constexpr const char* kFormat2 = "%s %s ";
inline constexpr const char* kFormat3 = "%s %s %s ";

} // namespace mysqlaccess
