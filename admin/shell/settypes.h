#pragma once

#include "admin/shell/settext.h"
#include "mysqlaccess/dump/dumpoptions.h"

#include <QString>

namespace quarim {

// The option sets the settings store keeps as set texts. The editor options keep
// the ordinals their stored bit masks give (1078 and 1619 are the defaults).
enum TMemoOption {
    moLeftIndent,
    moDrawGutter,
    moThumbTracking,
    moDisableDrag,
    moColorSyntax,
    moLineNumbers,
    moOverwriteCaret,
    moDisableRightClickMove,
    moNotePadCursorStyle,
    moDblClickLine,
    moLineNumbersOnGutter,
    moSelectOnlyText,
};
enum TStringsOption {
    soBackUnindents,
    soGroupUndo,
    soOptimalFill,
    soSmartTab,
    soAutoIndent,
    soPersistentBlocks,
    soFindTextAtCursor,
    soUseTabCharacter,
    soForceCutCopy,
    soOverwriteBlocks,
    soLimitEOL,
    soBeyondFileEnd,
    soCursorOnTabs,
    soSelectFoundText,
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
