#pragma once

#include "link/shell/engine/ports/soundplayer.h"

namespace vorlink {

// The alarm sounds as the system beep; wave files are not played.
class BeepSoundPlayer final : public SoundPlayer {
public:
    void Beep() override;
    void PlayFile(const QString& path, bool loop) override;
};

} // namespace vorlink
