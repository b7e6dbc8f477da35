// Preloaded into a program by run.sh: at the first picture the program sends to the
// X server (an image put into a window or a pixmap, or a pixmap copied onto a
// window) it writes the process's CPU time and the time since the program began,
// in seconds, to the file WINZELK_FIRST_PAINT names (and ends the program there
// when WINZELK_FIRST_PAINT_EXIT is set). The programs it starts do not inherit it.

#include <xcb/xcb.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

std::atomic<bool> g_told{false};

double seconds(const timespec& t)
{
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// The kernel's start of this process, in seconds since boot (field 22 of /proc/self/stat).
double startSinceBoot()
{
    std::FILE* stat = std::fopen("/proc/self/stat", "r");
    if (!stat)
        return 0;
    char line[2048] = {};
    const size_t read = std::fread(line, 1, sizeof line - 1, stat);
    std::fclose(stat);
    line[read] = 0;
    const char* p = line;
    for (const char* q = line; *q; ++q)
        if (*q == ')')
            p = q; // the name may hold blanks and parentheses: the last ')' ends it
    unsigned long long start = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %*u %*u %*d %*d %*d %*d %*d %*d %llu", &start) != 1)
        return 0;
    return double(start) / double(sysconf(_SC_CLK_TCK));
}

void tell()
{
    if (g_told.exchange(true))
        return;
    timespec cpu{};
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu);
    clock_gettime(CLOCK_BOOTTIME, &now);
    const char* path = std::getenv("WINZELK_FIRST_PAINT");
    if (!path)
        return;
    char text[128];
    const int length = std::snprintf(text, sizeof text, "%.6f %.3f\n", seconds(cpu), seconds(now) - startSinceBoot());
    // Written beside its name and renamed, so the reader never sees half a line.
    char partial[4096];
    std::snprintf(partial, sizeof partial, "%s.part", path);
    const int fd = ::open(partial, O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (fd < 0)
        return;
    const bool written = ::write(fd, text, size_t(length)) == length;
    ::close(fd);
    if (written)
        std::rename(partial, path);
    // For a profile of the start alone (perf record -- env ... WINZELK_FIRST_PAINT_EXIT=1).
    if (std::getenv("WINZELK_FIRST_PAINT_EXIT"))
        _exit(0);
}

// The platform plug-in loads these libraries in a scope of its own, beyond RTLD_NEXT's reach.
template<typename Function>
Function next(const char* library, const char* name)
{
    void* handle = dlopen(library, RTLD_LAZY | RTLD_NOLOAD);
    void* found = handle ? dlsym(handle, name) : nullptr;
    if (!found) {
        std::fprintf(stderr, "firstpaint: %s not found in %s\n", name, library);
        std::abort();
    }
    return reinterpret_cast<Function>(found);
}

__attribute__((constructor)) void forgetForChildren()
{
    unsetenv("LD_PRELOAD");
}

} // namespace

// Declared here as libxcb-shm and libxcb-image declare them, without their headers.
extern "C" {
struct xcb_image_t;
using xcb_shm_seg_t = uint32_t;

__attribute__((visibility("default"))) xcb_void_cookie_t
xcb_shm_put_image(xcb_connection_t* c, xcb_drawable_t drawable, xcb_gcontext_t gc, uint16_t total_width, uint16_t total_height,
                  uint16_t src_x, uint16_t src_y, uint16_t src_width, uint16_t src_height, int16_t dst_x, int16_t dst_y,
                  uint8_t depth, uint8_t format, uint8_t send_event, xcb_shm_seg_t shmseg, uint32_t offset)
{
    tell();
    using Real = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_drawable_t, xcb_gcontext_t, uint16_t, uint16_t, uint16_t, uint16_t,
                                       uint16_t, uint16_t, int16_t, int16_t, uint8_t, uint8_t, uint8_t, xcb_shm_seg_t, uint32_t);
    static const auto real = next<Real>("libxcb-shm.so.0", "xcb_shm_put_image");
    return real(c, drawable, gc, total_width, total_height, src_x, src_y, src_width, src_height, dst_x, dst_y, depth, format,
                send_event, shmseg, offset);
}

__attribute__((visibility("default"))) xcb_void_cookie_t xcb_image_put(xcb_connection_t* conn, xcb_drawable_t draw,
                                                                       xcb_gcontext_t gc, xcb_image_t* image, int16_t x,
                                                                       int16_t y, uint8_t left_pad)
{
    tell();
    using Real
        = xcb_void_cookie_t (*)(xcb_connection_t*, xcb_drawable_t, xcb_gcontext_t, xcb_image_t*, int16_t, int16_t, uint8_t);
    static const auto real = next<Real>("libxcb-image.so.0", "xcb_image_put");
    return real(conn, draw, gc, image, x, y, left_pad);
}

__attribute__((visibility("default"))) xcb_void_cookie_t xcb_copy_area(xcb_connection_t* c, xcb_drawable_t src_drawable,
                                                                       xcb_drawable_t dst_drawable, xcb_gcontext_t gc,
                                                                       int16_t src_x, int16_t src_y, int16_t dst_x, int16_t dst_y,
                                                                       uint16_t width, uint16_t height)
{
    tell();
    static const auto real = next<decltype(&xcb_copy_area)>("libxcb.so.1", "xcb_copy_area");
    return real(c, src_drawable, dst_drawable, gc, src_x, src_y, dst_x, dst_y, width, height);
}
}
