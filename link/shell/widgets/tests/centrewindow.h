#pragma once

// The program's window with its real channel against the fake centre.

#include "link/channel/tlgclient.h"
#include "link/channel/vpncontrol.h"
#include "link/shell/widgets/tform_vumo.h"
#include "testsupport/files.h"

#include <QCoreApplication>
#include <QThread>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

namespace centrewindow {

inline constexpr int kPatienceTicks = 300;

// Writes vorlink.ini of the folder for the centre's port, automatic mode, and
// more sections; the program values that name it.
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
    return values;
}

// The real channel, its second a tenth of one.
inline std::unique_ptr<vorlink::CTlgClient> fastChannel()
{
    vorlink::CTlgClient::Timing timing;
    timing.second = std::chrono::milliseconds(100);
    return std::make_unique<vorlink::CTlgClient>([] { return std::make_unique<vorlink::NoVpnControl>(); }, timing);
}

// The one-second tick ten times a second, the window's events served between,
// until done holds or the patience is used up; the last answer.
inline bool tickUntil(vorlink::TForm_Vumo& form, const std::function<bool()>& done)
{
    constexpr int kServings = 10;
    for (int i = 0; i < kPatienceTicks; ++i) {
        if (done())
            return true;
        form.engine().Timer_1secTimer();
        for (int j = 0; j < kServings; ++j) {
            QCoreApplication::processEvents();
            QThread::msleep(kServings);
        }
    }
    return done();
}

} // namespace centrewindow
