// The command line of every seed writer: `NAME FOLDER` writes its seeds into FOLDER, and exits
// non-zero when any of them could not be made or written whole.
#include <cstdio>
#include <exception>

#include "fuzz/seed_file.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s FOLDER\n", argv[0]);
        return 2;
    }
    lumivex::fuzzing::SeedFolder folder(argv[1]);
    try {
        lumivex::fuzzing::writeSeeds(folder);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
        return 1;
    }
    return folder.allSaved() ? 0 : 1;
}
