/*
 * Builds, once per process, the type descriptions that set-text conversion needs for each option
 * set the settings store keeps. Each accessor holds a function-local static SetType whose
 * enumeration lists member names in ordinal order, and returns its set description. SetFromText
 * converts a stored text through one of these and falls back when the text does not convert.
 */
#include "admin/shell/settypes.h"

#include "mysqlaccess/utils/econverterror.h"

namespace quarim {
namespace {

struct SetType {
    TTypeInfo element;
    TTypeInfo set;
    // A name's position is its ordinal. In the memo list "moColorSyntax" sits at index 4, matching
    // TMemoOption's value 4, and MaxValue becomes size minus 1 (11 for twelve names).
    explicit SetType(const QStringList& names)
    {
        element.Kind = TTypeKind::tkEnumeration;
        element.MinValue = 0;
        element.MaxValue = int(names.size()) - 1;
        element.Names = names;
        set.Kind = TTypeKind::tkSet;
        // set points at this object's own element, so a SetType must stay where it was built; the
        // function-local statics never move.
        set.CompType = &element;
    }
};

} // namespace

const TTypeInfo& MemoOptionsType()
{
    // Must follow TMemoOption's order, or a stored name would map to another member.
    static const SetType type({"moLeftIndent", "moDrawGutter", "moThumbTracking", "moDisableDrag", "moColorSyntax",
                               "moLineNumbers", "moOverwriteCaret", "moDisableRightClickMove", "moNotePadCursorStyle",
                               "moDblClickLine", "moLineNumbersOnGutter", "moSelectOnlyText"});
    return type.set;
}

const TTypeInfo& StringsOptionsType()
{
    static const SetType type({"soBackUnindents", "soGroupUndo", "soOptimalFill", "soSmartTab", "soAutoIndent",
                               "soPersistentBlocks", "soFindTextAtCursor", "soUseTabCharacter", "soForceCutCopy",
                               "soOverwriteBlocks", "soLimitEOL", "soBeyondFileEnd", "soCursorOnTabs", "soSelectFoundText"});
    return type.set;
}

const TTypeInfo& InterfaceOptionsType()
{
    static const SetType type({"ioShowTableProps", "ioShowPrimKeyWarning", "ioIncrementalResult", "ioShowTinyText", "ioShowText",
                               "ioShowMediumText", "ioShowLongText"});
    return type.set;
}

const TTypeInfo& DumpSrcOptionsType()
{
    static const SetType type({"soFlushLogs", "soLockTables"});
    return type.set;
}

const TTypeInfo& DumpTrgOptionsType()
{
    static const SetType type({"toCreateTables", "toTableCreateOptions", "toDropTables", "toCreateRecords", "toDelayedInsert",
                               "toCompleteInsert", "toExtendedInsert", "toLockTables", "toDumpToFile", "toDumpToServer",
                               "toIgnoreErrors", "toLogToFile", "toCreateDatabase"});
    return type.set;
}

TSetValue SetFromText(const QString& text, const TTypeInfo& setType, const TSetValue& fallback)
{
    TSetValue value;
    try {
        // If StringToSet throws EConvertError, anything it put into value is dropped and the
        // caller gets the whole fallback.
        StringToSet(text, setType, value);
    } catch (const EConvertError&) {
        return fallback;
    }
    return value;
}

} // namespace quarim
