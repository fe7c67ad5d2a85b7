// Seeds for the text and author fuzz targets: reads .bib files and writes each field value,
// macros expanded, as one file of the output folder, named by the value's hash. Values of the
// author and editor fields also go to a second folder.
//   fuzz_seed_values TEXT_DIR AUTHOR_DIR FILE.bib...
#include "base.h"
#include "file.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <string>

namespace fs = std::filesystem;

namespace {

void writeSeed(const fs::path& dir, const std::string& value) {
    char name[32];
    std::snprintf(name, sizeof name, "%016zx", std::hash<std::string>{}(value));
    std::ofstream(dir / name, std::ios::binary) << value;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::cerr << "usage: fuzz_seed_values TEXT_DIR AUTHOR_DIR FILE.bib...\n";
        return 2;
    }
    const fs::path textDir = argv[1], authorDir = argv[2];
    fs::create_directories(textDir);
    fs::create_directories(authorDir);
    for (int i = 3; i < argc; ++i) {
        qenbib::File file;
        try {
            file.readFromFile(argv[i], 2);
        } catch (const qenbib::parsing_error&) {
            // What was read before the error still makes seeds.
        }
        for (const qenbib::FileEntry& entry : file.entries()) {
            qenbib::FileEntry copy(entry);
            for (qenbib::FieldHandle f = copy.firstField(); f; ++f) {
                const std::string value = f.value();
                writeSeed(textDir, value);
                if (f.name() == "author" || f.name() == "editor")
                    writeSeed(authorDir, value);
            }
        }
    }
    return 0;
}
