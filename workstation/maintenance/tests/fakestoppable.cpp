// A program of the stop list: waits until it is signalled; with "ignore-term" it
// outlives SIGTERM and ends only on SIGKILL.
#include <csignal>
#include <cstring>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc > 1 && std::strcmp(argv[1], "ignore-term") == 0)
        std::signal(SIGTERM, SIG_IGN);
    for (;;)
        pause();
}
