#pragma once

#include <mysql.h>

#include <poll.h>

namespace workstation {

// What the client library's non-blocking step waits for, as poll() events.
inline short pollEventsFor(int waitStatus)
{
    short events = 0;
    if (waitStatus & MYSQL_WAIT_READ)
        events |= POLLIN;
    if (waitStatus & MYSQL_WAIT_WRITE)
        events |= POLLOUT;
    if (waitStatus & MYSQL_WAIT_EXCEPT)
        events |= POLLPRI;
    return events;
}

// What poll() saw, as the library's step expects to be told; a hang-up or an error
// is read, so the library finds out itself.
inline int waitEventsFrom(short revents)
{
    int event = 0;
    if (revents & (POLLIN | POLLHUP | POLLERR))
        event |= MYSQL_WAIT_READ;
    if (revents & POLLOUT)
        event |= MYSQL_WAIT_WRITE;
    if (revents & POLLPRI)
        event |= MYSQL_WAIT_EXCEPT;
    return event;
}

} // namespace workstation
