#pragma once

// The program's window with its real channel against the fake centre.

#include "link/channel/tlgclient.h"
#include "link/channel/vpncontrol.h"
#include "link/shell/widgets/tform_vumo.h"
#include "testsupport/files.h"
#include "testsupport/wait.h"

#include <QTimer>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace centrewindow {

inline constexpr std::chrono::milliseconds kSecond(100);

// Writes vorlink.ini of the folder for the centre's port, automatic mode, and
// more sections; the program values that name it, the window's second a tenth
// of one, as the channel's.
inline vorlink::ProgramValues centreSettings(const testsupport::TempFolder& dir, std::uint16_t port, const QString& more = {})
{
    dir.write("vorlink.ini",
              (QStringLiteral("[SERVER]\r\nTCP=1\r\nhost=127.0.0.1\r\nport=%1\r\n[STATUS]\r\nAutomatic=1\r\n"
                              "[OTHER]\r\nAskOnClose=0\r\n")
                   .arg(port)
               + more)
                  .toUtf8());
    vorlink::ProgramValues values;
    values.settingsPath = dir.filePath(QStringLiteral("vorlink.ini"));
    values.second = kSecond;
    return values;
}

// The real channel, its second a tenth of one.
inline std::unique_ptr<vorlink::CTlgClient> fastChannel()
{
    vorlink::CTlgClient::Timing timing;
    timing.second = kSecond;
    return std::make_unique<vorlink::CTlgClient>([] { return std::make_unique<vorlink::NoVpnControl>(); }, timing);
}

// The window's own one-second clock.
inline QTimer& windowClock(vorlink::TForm_Vumo& form)
{
    return *form.findChild<QTimer*>(QStringLiteral("Timer_1sec"));
}

// The window shown, so that its clock runs, and its events served until done
// holds or the patience is used up; the last answer.
inline bool tickUntil(vorlink::TForm_Vumo& form, const std::function<bool()>& done)
{
    if (!form.isVisible())
        form.show();
    return testsupport::waitUntil(done);
}

// The window shown and `ticks` seconds of its clock gone by.
inline bool passTicks(vorlink::TForm_Vumo& form, int ticks)
{
    if (!form.isVisible())
        form.show();
    return testsupport::waitForTimeouts(windowClock(form), ticks);
}

} // namespace centrewindow
