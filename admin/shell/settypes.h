#pragma once

#include "mysqlaccess/dump/dumpoptions.h"
#include "mysqlaccess/utils/vxsetstring.h"

#include <QString>

namespace quarim {

// The option sets the settings store keeps as set texts. The editor options keep
// the ordinals their stored bit masks give (1078 and 1619 are the defaults); the
// ordinals no setting names are placeholders.
enum TMemoOption {
    moReserved0,
    moDrawGutter,
    moThumbTracking,
    moReserved3,
    moColorSyntax,
    moLineNumbers,
    moReserved6,
    moReserved7,
    moReserved8,
    moReserved9,
    moLineNumbersOnGutter,
};
enum TStringsOption {
    soBackUnindents,
    soGroupUndo,
    soReserved2,
    soReserved3,
    soAutoIndent,
    soReserved5,
    soFindTextAtCursor,
    soReserved7,
    soReserved8,
    soOverwriteBlocks,
    soLimitEOL,
};
enum TInterfaceOption {
    ioShowTableProps,
    ioShowPrimKeyWarning,
    ioIncrementalResult,
    ioShowTinyText,
    ioShowText,
    ioShowMediumText,
    ioShowLongText,
};
// The dump engine's options, as the dump profiles store them.
using enum mysqlaccess::TMySQLDumpSrcOption;
using enum mysqlaccess::TMySQLDumpTrgOption;
using mysqlaccess::TMySQLDumpSrcOption;
using mysqlaccess::TMySQLDumpTrgOption;

using TMemoOptions = TSetValue;
using TStringsOptions = TSetValue;
using TInterfaceOptions = TSetValue;
using TMySQLDumpSrcOptions = TSetValue;
using TMySQLDumpTrgOptions = TSetValue;

const TTypeInfo& MemoOptionsType();
const TTypeInfo& StringsOptionsType();
const TTypeInfo& InterfaceOptionsType();
const TTypeInfo& DumpSrcOptionsType();
const TTypeInfo& DumpTrgOptionsType();

// A stored set text; one that names a member the set does not have gives the
// fallback instead of stopping the program.
TSetValue SetFromText(const QString& text, const TTypeInfo& setType, const TSetValue& fallback);

} // namespace quarim
