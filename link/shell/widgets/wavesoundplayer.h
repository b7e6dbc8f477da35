#pragma once

#include "link/core/ports/soundplayer.h"
#include "platform/sound/waveplayer.h"

namespace vorlink {

// The alarm sounds: wave files on the sound device (WINZELK_SOUND_DEVICE), the
// system beep otherwise and for a file that cannot be played.
class WaveSoundPlayer final : public SoundPlayer {
public:
    explicit WaveSoundPlayer(QString device = platform::soundDeviceFromEnvironment());

    void Beep() override;
    void PlayFile(const QString& path, bool loop) override;
    void Stop() override;

private:
    platform::WavePlayer m_player;
};

} // namespace vorlink
