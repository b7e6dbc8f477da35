#pragma once

#include <QString>

namespace vorlink {

// The alarm sounds. The default is silent.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Beep() {}
    // A wave file, once or looped until Stop.
    virtual void PlayFile(const QString& path, bool loop) { (void)path, (void)loop; }
    virtual void Stop() {}
};

} // namespace vorlink
