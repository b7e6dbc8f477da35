/*
 * Sounds every alert, a beep or a file request, as the QApplication system beep.
 */
#include "link/shell/widgets/beepsoundplayer.h"

#include <QApplication>

namespace vorlink {

void BeepSoundPlayer::Beep()
{
    QApplication::beep();
}

void BeepSoundPlayer::PlayFile(const QString& path, bool loop)
{
    (void)path, (void)loop;
    // path and loop are ignored; a looping request still beeps once.
    QApplication::beep();
}

} // namespace vorlink
