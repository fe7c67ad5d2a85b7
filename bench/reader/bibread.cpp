// bibread FILE: reads a .bib file with File::readFromFile and prints its entry count, for the
// side-by-side comparison with the peers in bench/compare. Warnings go to standard output, as
// in the import; an error goes to standard error with exit status 1.
#include "base.h"
#include "file.h"

#include <iostream>

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " FILE\n";
        return 2;
    }
    qenbib::File file;
    try {
        file.readFromFile(argv[1], 0);
    } catch (const qenbib::parsing_error& e) {
        std::cerr << argv[0] << ": " << e.what() << "\n";
        return 1;
    }
    std::cout << file.entries().size() << "\n";
    return 0;
}
