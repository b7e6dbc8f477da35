// Stands in for the updater: appends its arguments as one line to the file named
// by FAKE_UPDATER_LOG and exits with FAKE_UPDATER_EXIT.
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (const char* log = std::getenv("FAKE_UPDATER_LOG")) {
        if (FILE* file = std::fopen(log, "a")) {
            std::fputs("run", file);
            for (int i = 1; i < argc; ++i)
                std::fprintf(file, " %s", argv[i]);
            std::fputs("\n", file);
            std::fclose(file);
        }
    }
    const char* code = std::getenv("FAKE_UPDATER_EXIT");
    return code ? std::atoi(code) : 0;
}
