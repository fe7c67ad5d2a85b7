// The orvel command: loads plug-ins, lists them, shows their help and runs imports.
#include "commands.h"

#include <iostream>

int main(int argc, char** argv) {
    return orv::cli::run(argc, argv, std::cout, std::cerr);
}
