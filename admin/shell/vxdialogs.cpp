/*
 * Asks the user for a line of text or shows a name/value list through the UI service.
 * InputQueryExDef presets the value before asking, so a cancelled prompt leaves the default in
 * place.
 */
#include "admin/shell/vxdialogs.h"

#include "platform/uiservice.h"

namespace quarim {

bool InputQueryEx(platform::UiService& ui, const QString& caption, const QString& prompt, QChar passwordChar, QString& value)
{
    const auto answer = ui.inputBox(caption, prompt, value, !passwordChar.isNull());
    if (!answer)
        return false;
    // Example: a 300-character answer keeps its first 255 characters; a shorter one is kept whole.
    value = answer->left(kInputQueryMaxLength);
    return true;
}

bool InputQueryExDef(platform::UiService& ui, const QString& caption, const QString& prompt, const QString& defaultValue,
                     QChar passwordChar, QString& value)
{
    value = defaultValue;
    return InputQueryEx(ui, caption, prompt, passwordChar, value);
}

bool ShowNameValueDialog(platform::UiService& ui, const QString& caption, const QString& prompt, const QStringList& items)
{
    return ui.nameValueList(caption, prompt, items);
}

} // namespace quarim
