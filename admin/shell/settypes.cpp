#include "admin/shell/settypes.h"

#include "mysqlaccess/utils/econverterror.h"

namespace quarim {
namespace {

struct SetType {
    TTypeInfo element;
    TTypeInfo set;
    explicit SetType(const QStringList& names)
    {
        element.Kind = TTypeKind::tkEnumeration;
        element.MinValue = 0;
        element.MaxValue = int(names.size()) - 1;
        element.Names = names;
        set.Kind = TTypeKind::tkSet;
        set.CompType = &element;
    }
};

} // namespace

const TTypeInfo& MemoOptionsType()
{
    static const SetType type({"moReserved0", "moDrawGutter", "moThumbTracking", "moReserved3", "moColorSyntax", "moLineNumbers",
                               "moReserved6", "moReserved7", "moReserved8", "moReserved9", "moLineNumbersOnGutter"});
    return type.set;
}

const TTypeInfo& StringsOptionsType()
{
    static const SetType type({"soBackUnindents", "soGroupUndo", "soReserved2", "soReserved3", "soAutoIndent", "soReserved5",
                               "soFindTextAtCursor", "soReserved7", "soReserved8", "soOverwriteBlocks", "soLimitEOL"});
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
        StringToSet(text, setType, value);
    } catch (const EConvertError&) {
        return fallback;
    }
    return value;
}

} // namespace quarim
