// The orvel command: loads plug-ins, lists them, shows their help and runs imports.
#include "commands.h"

#include <iostream>

#ifdef __GLIBC__
#include <malloc.h>
#endif

int main(int argc, char** argv) {
#ifdef __GLIBC__
    // Blocks of 128 KiB or more (a layout's arrays, the rows of each of its levels) are mapped
    // on their own and go back to the system as soon as they are freed. Left to itself, glibc
    // raises this threshold to the size of each such block freed and serves the next ones from
    // the heap, whose freed pages stay with the process: a large import with its layout then
    // peaks several megabytes higher.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    return orv::cli::run(argc, argv, std::cout, std::cerr);
}
