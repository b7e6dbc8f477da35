#pragma once

#include <QString>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

namespace platform {

// The sound device the players open, from WINZELK_SOUND_DEVICE ("default" when
// unset or empty); "null" plays into nothing, for tests.
QString soundDeviceFromEnvironment();

// Plays wave files on the sound device from a thread of its own, so that no
// caller waits for a device or a file. One sound at a time: a new file or Stop
// ends the one playing. When a file cannot be played (missing, unreadable, not
// plain PCM) or the device cannot be opened, the fallback is called once instead,
// on the player's thread, with the reason (also kept in lastError()).
class WavePlayer {
public:
    using Fallback = std::function<void(const QString& reason)>;

    explicit WavePlayer(Fallback fallback, QString device = soundDeviceFromEnvironment());
    ~WavePlayer();
    WavePlayer(const WavePlayer&) = delete;
    WavePlayer& operator=(const WavePlayer&) = delete;

    // Returns at once; `loop` repeats the file until Stop or the next Play.
    void Play(const QString& path, bool loop);
    void Stop();

    // A file is being read or played.
    bool IsPlaying() const { return m_playing.load(); }
    // Times a file was played to its end (a looped file counts each pass).
    int CompletedPasses() const { return m_passes.load(); }
    QString lastError() const;

private:
    struct Request {
        QString path;
        bool loop = false;
    };

    void run();
    void play(const Request& request, quint64 generation);
    void fail(const QString& why);
    bool superseded(quint64 generation) const;
    // Waits up to `ms` unless the request is superseded; true when it was.
    bool pause(quint64 generation, int ms);

    const Fallback m_fallback;
    const QString m_device;
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    std::optional<Request> m_pending;
    QString m_lastError;
    // Every Play, Stop and the destructor move it on; the playing sound compares.
    std::atomic<quint64> m_generation{0};
    std::atomic<bool> m_quit{false};
    std::atomic<bool> m_playing{false};
    std::atomic<int> m_passes{0};
    std::thread m_thread;
};

} // namespace platform
