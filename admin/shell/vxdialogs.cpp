#include "admin/shell/vxdialogs.h"

#include "platform/uiservice.h"

namespace quarim {

bool InputQueryEx(const QString& caption, const QString& prompt, QChar passwordChar, QString& value)
{
    const auto answer = platform::ui().inputBox(caption, prompt, value, !passwordChar.isNull());
    if (!answer)
        return false;
    value = answer->left(kInputQueryMaxLength);
    return true;
}

bool InputQueryExDef(const QString& caption, const QString& prompt, const QString& defaultValue, QChar passwordChar,
                     QString& value)
{
    value = defaultValue;
    return InputQueryEx(caption, prompt, passwordChar, value);
}

bool ShowNameValueDialog(const QString& caption, const QString& prompt, const QStringList& items)
{
    return platform::ui().nameValueList(caption, prompt, items);
}

} // namespace quarim
