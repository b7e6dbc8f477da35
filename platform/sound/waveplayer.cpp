#include "platform/sound/waveplayer.h"

#include "platform/sound/wavefile.h"

#include <alsa/asoundlib.h>

#include <QtGlobal>

#include <cerrno>
#include <chrono>
#include <dlfcn.h>
#include <type_traits>
#include <utility>

namespace platform {
namespace {

const char kDeviceVariable[] = "WINZELK_SOUND_DEVICE";
// What the device holds ahead of the speaker: short, so Stop is heard at once.
constexpr auto kDeviceLatency = std::chrono::microseconds(100000);
// Frames written at a time; between writes the player sees Stop and new files.
constexpr int kWritesPerSecond = 50;
// The longest wait for the device between looks at Stop.
constexpr int kDeviceWaitMs = 50;
constexpr int kDrainPollMs = 10;
constexpr auto kDrainLimit = std::chrono::seconds(2);

void quietAlsaMessages(const char*, int, const char*, int, const char*, ...)
{
}

// The sound library is opened when the first sound is played, not with the program:
// most starts play none, and loading it cost each of them about a millisecond.
struct SoundLibrary {
    QString failure; // why it could not be opened; then nothing else is set
    decltype(&snd_pcm_open) pcmOpen = nullptr;
    decltype(&snd_pcm_set_params) pcmSetParams = nullptr;
    decltype(&snd_pcm_close) pcmClose = nullptr;
    decltype(&snd_pcm_drop) pcmDrop = nullptr;
    decltype(&snd_pcm_writei) pcmWritei = nullptr;
    decltype(&snd_pcm_wait) pcmWait = nullptr;
    decltype(&snd_pcm_recover) pcmRecover = nullptr;
    decltype(&snd_pcm_state) pcmState = nullptr;
    decltype(&snd_pcm_start) pcmStart = nullptr;
    decltype(&snd_pcm_delay) pcmDelay = nullptr;
    decltype(&snd_strerror) strerror = nullptr;
};

SoundLibrary openSoundLibrary()
{
    SoundLibrary library;
    void* handle = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        library.failure = QString::fromLocal8Bit(dlerror());
        return library;
    }
    const auto find = [&](auto& function, const char* name) {
        function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(handle, name));
        if (!function && library.failure.isEmpty())
            library.failure = QStringLiteral("libasound.so.2: %1 not found").arg(QLatin1String(name));
    };
    decltype(&snd_lib_error_set_handler) setErrorHandler = nullptr;
    find(setErrorHandler, "snd_lib_error_set_handler");
    find(library.pcmOpen, "snd_pcm_open");
    find(library.pcmSetParams, "snd_pcm_set_params");
    find(library.pcmClose, "snd_pcm_close");
    find(library.pcmDrop, "snd_pcm_drop");
    find(library.pcmWritei, "snd_pcm_writei");
    find(library.pcmWait, "snd_pcm_wait");
    find(library.pcmRecover, "snd_pcm_recover");
    find(library.pcmState, "snd_pcm_state");
    find(library.pcmStart, "snd_pcm_start");
    find(library.pcmDelay, "snd_pcm_delay");
    find(library.strerror, "snd_strerror");
    if (!library.failure.isEmpty())
        return SoundLibrary{library.failure};
    // ALSA prints its own lines for every failure; a player reports each one
    // itself, with its reason, to whoever made it.
    setErrorHandler(quietAlsaMessages);
    return library;
}

// Opened once, by the first player thread that needs it; the others wait for it.
const SoundLibrary& alsa()
{
    static const SoundLibrary library = openSoundLibrary();
    return library;
}

QString alsaError(const char* what, int code)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(what), QString::fromLocal8Bit(alsa().strerror(code)));
}

// One open playback device; closed when it goes out of scope.
class PcmDevice {
public:
    PcmDevice() = default;
    ~PcmDevice()
    {
        if (m_pcm)
            alsa().pcmClose(m_pcm);
    }
    PcmDevice(const PcmDevice&) = delete;
    PcmDevice& operator=(const PcmDevice&) = delete;

    // Not blocking: a device another program holds is an error, not a wait.
    QString open(const QString& name, const WaveSound& sound)
    {
        if (!alsa().failure.isEmpty())
            return QStringLiteral("cannot open the sound device: %1").arg(alsa().failure);
        int code = alsa().pcmOpen(&m_pcm, name.toLocal8Bit().constData(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
        if (code < 0) {
            m_pcm = nullptr;
            return alsaError("cannot open the sound device", code) + QStringLiteral(" (%1)").arg(name);
        }
        const snd_pcm_format_t format = sound.bitsPerSample == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16_LE;
        code = alsa().pcmSetParams(m_pcm, format, SND_PCM_ACCESS_RW_INTERLEAVED, unsigned(sound.channels),
                                   unsigned(sound.sampleRate), 1, unsigned(kDeviceLatency.count()));
        if (code < 0)
            return alsaError("the sound device refuses the file's format", code);
        return {};
    }

    snd_pcm_t* get() const { return m_pcm; }

private:
    snd_pcm_t* m_pcm = nullptr;
};

} // namespace

QString soundDeviceFromEnvironment()
{
    const QString device = qEnvironmentVariable(kDeviceVariable);
    return device.isEmpty() ? QStringLiteral("default") : device;
}

WavePlayer::WavePlayer(Fallback fallback, QString device)
    : m_fallback(std::move(fallback))
    , m_device(std::move(device))
{
    m_thread = std::thread([this] { run(); });
}

WavePlayer::~WavePlayer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_quit = true;
        ++m_generation;
    }
    m_wake.notify_all();
    m_thread.join();
}

void WavePlayer::Play(const QString& path, bool loop)
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending = Request{path, loop};
        m_playing = true;
        ++m_generation;
    }
    m_wake.notify_all();
}

void WavePlayer::Stop()
{
    {
        const std::lock_guard lock(m_mutex);
        m_pending.reset();
        m_playing = false;
        ++m_generation;
    }
    m_wake.notify_all();
}

QString WavePlayer::lastError() const
{
    const std::lock_guard lock(m_mutex);
    return m_lastError;
}

void WavePlayer::run()
{
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_wake.wait(lock, [this] { return m_quit || m_pending; });
        if (m_quit)
            return;
        const Request request = std::move(*m_pending);
        m_pending.reset();
        const quint64 generation = m_generation;
        lock.unlock();
        play(request, generation);
        lock.lock();
        // A Play that came meanwhile keeps the flag for its own file.
        if (m_generation == generation)
            m_playing = false;
    }
}

void WavePlayer::play(const Request& request, quint64 generation)
{
    const WaveRead read = readWaveFile(request.path);
    if (!read.ok())
        return fail(read.error);
    PcmDevice device;
    if (const QString why = device.open(m_device, read.sound); !why.isEmpty())
        return fail(why);
    snd_pcm_t* pcm = device.get();
    const WaveSound& sound = read.sound;
    const qsizetype frames = sound.frameCount();
    const qsizetype chunk = qMax(1, sound.sampleRate / kWritesPerSecond);
    // A device that takes frames faster than it plays them (the null device does)
    // would turn a loop into a busy loop: keep no more than twice the device's
    // latency ahead of the clock, until the device shows it paces the frames
    // itself by being full (its clock, not ours, then rules a long loop).
    const auto started = std::chrono::steady_clock::now();
    qint64 framesSent = 0;
    bool devicePaces = false;
    do {
        qsizetype at = 0;
        while (at < frames) {
            const auto sentUs = std::chrono::microseconds(framesSent * 1000000 / sound.sampleRate);
            const auto aheadUs
                = sentUs - std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
            const bool stopped = !devicePaces && aheadUs > 2 * kDeviceLatency
                ? pause(generation, int(std::chrono::duration_cast<std::chrono::milliseconds>(aheadUs - kDeviceLatency).count()))
                : superseded(generation);
            if (stopped) {
                alsa().pcmDrop(pcm);
                return;
            }
            snd_pcm_sframes_t written = alsa().pcmWritei(pcm, sound.frames.constData() + at * sound.frameBytes(),
                                                         snd_pcm_uframes_t(qMin(chunk, frames - at)));
            if (written == -EAGAIN) {
                devicePaces = true;
                alsa().pcmWait(pcm, kDeviceWaitMs);
                continue;
            }
            if (written < 0) {
                // An underrun or a suspended device is recovered; anything else ends the sound.
                const int code = alsa().pcmRecover(pcm, int(written), 1);
                if (code < 0)
                    return fail(alsaError("the sound device failed", code));
                continue;
            }
            at += written;
            framesSent += written;
        }
        ++m_passes;
    } while (request.loop);
    // A file shorter than the device's buffer has not started it yet.
    if (alsa().pcmState(pcm) == SND_PCM_STATE_PREPARED)
        alsa().pcmStart(pcm);
    // Let the device play out what it holds, still listening for Stop; a device
    // whose clock stands still is not waited for beyond its buffer's length.
    const auto deadline = std::chrono::steady_clock::now() + kDrainLimit;
    snd_pcm_sframes_t delay = 0;
    while (alsa().pcmDelay(pcm, &delay) == 0 && delay > 0 && std::chrono::steady_clock::now() < deadline) {
        if (pause(generation, kDrainPollMs))
            break;
    }
    alsa().pcmDrop(pcm);
}

void WavePlayer::fail(const QString& why)
{
    {
        const std::lock_guard lock(m_mutex);
        m_lastError = why;
    }
    if (m_fallback)
        m_fallback(why);
}

bool WavePlayer::superseded(quint64 generation) const
{
    return m_generation != generation;
}

bool WavePlayer::pause(quint64 generation, int ms)
{
    std::unique_lock lock(m_mutex);
    return m_wake.wait_for(lock, std::chrono::milliseconds(ms), [&] { return superseded(generation); });
}

} // namespace platform
