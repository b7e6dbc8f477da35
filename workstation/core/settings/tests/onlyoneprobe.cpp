// Stands in for the workstation in the single-instance test: the same guard,
// then "running" and a wait until its input closes.
#include "workstation/core/settings/onlyoneprogram.h"

#include <cstdio>

using namespace workstation;

int main()
{
    const TOnlyOneProgram onlyOneProgram;
    if (!onlyOneProgram.failure().isEmpty()) {
        std::puts(onlyOneProgram.failure().toUtf8().constData());
        return 1;
    }
    std::puts("running");
    std::fflush(stdout);
    while (std::getchar() != EOF) {}
    return 3;
}
