#include "link/shell/widgets/wavesoundplayer.h"

#include <QApplication>
#include <QtDebug>

#include <utility>

namespace vorlink {
namespace {

// The player's thread may not beep itself: the beep goes to the window thread.
// The reason may quote a sound file's name: the programs' message handler keeps
// it on the warning's line.
void beepInstead(const QString& reason)
{
    qWarning().noquote() << "sound:" << reason;
    if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(
            app, [] { QApplication::beep(); }, Qt::QueuedConnection);
}

} // namespace

WaveSoundPlayer::WaveSoundPlayer(QString device)
    : m_player(beepInstead, std::move(device))
{
}

void WaveSoundPlayer::Beep()
{
    QApplication::beep();
}

void WaveSoundPlayer::PlayFile(const QString& path, bool loop)
{
    m_player.Play(path, loop);
}

void WaveSoundPlayer::Stop()
{
    m_player.Stop();
}

} // namespace vorlink
