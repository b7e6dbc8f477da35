#pragma once

namespace vorlink {

// The alarm sounds. The default is silent.
class SoundPlayer {
public:
    virtual ~SoundPlayer() = default;
    virtual void Stop() {}
};

} // namespace vorlink
