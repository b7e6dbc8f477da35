#pragma once

#include <QString>
#include <QStringList>

#include <bitset>

// Type kinds, named as the settings' error texts show them.
enum class TTypeKind {
    tkUnknown,
    tkInteger,
    tkChar,
    tkEnumeration,
    tkFloat,
    tkString,
    tkSet,
    tkClass,
    tkMethod,
    tkWChar,
    tkLString,
    tkWString,
    tkVariant,
    tkArray,
    tkRecord,
    tkInterface,
    tkInt64,
    tkDynArray,
};
QString TypeKindName(TTypeKind kind);

// The description of a type that set texts need: for a set its element type, for an
// ordinal its range (ordinals 0 to 255) and, for an enumeration, the member names
// from MinValue on.
struct TTypeInfo {
    TTypeKind Kind = TTypeKind::tkUnknown;
    int MinValue = 0;
    int MaxValue = 0;
    QStringList Names;
    const TTypeInfo* CompType = nullptr; // element type of a set
};

// A set value: bit v holds the element with ordinal v.
using TSetValue = std::bitset<256>;

// The text of one member: an enumeration's name, an integer's decimal number, a
// printable character in single quotes (a quote doubled) or "#" and its code.
// EConvertError for other kinds.
QString OrdToString(const TTypeInfo& elementType, int ordinal);

// "[" + the members present in ascending order, joined by "," + "]"; "[]" when none.
// EConvertError when setType is not a set type.
QString SetToString(const TTypeInfo& setType, const TSetValue& value, const QString& separator = QStringLiteral(","),
                    const QString& prefix = QStringLiteral("["), const QString& suffix = QStringLiteral("]"));

// Parses a set text into value, which then holds exactly the members named. Brackets
// are optional and any character that cannot be part of a name separates two names;
// names match without regard to case. EConvertError for an unknown name, a value
// out of range or a malformed character.
void StringToSet(const QString& text, const TTypeInfo& setType, TSetValue& value);
