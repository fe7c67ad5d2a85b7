# The installation: installs the build BUILD_DIR into a fresh PREFIX, checks that every part
# is where a Linux user looks for it and that the installed binaries find each other through
# their RUNPATHs, then runs the installed command with an empty environment: it lists the
# installed plug-ins and imports EXAMPLE_BIB into a picture. Finally a program is compiled
# against the installed BibTeX library and its headers (compiler CXX, ANTLR runtime
# ANTLR_LIBRARY, extra flags CXX_FLAGS) and reads the example.
#   cmake -DBUILD_DIR=... -DPREFIX=... -DEXAMPLE_BIB=... -DCXX=... [-DCXX_FLAGS=...]
#         -DANTLR_LIBRARY=...
#         -P install_test.cmake
cmake_minimum_required(VERSION 3.25)

function(fail)
    string(JOIN "" message ${ARGN})
    message(FATAL_ERROR "${message}")
endfunction()

# Runs the command, failing unless it succeeds; its output is left in `out`.
function(run out)
    execute_process(COMMAND ${ARGN} RESULT_VARIABLE status OUTPUT_VARIABLE output
                    ERROR_VARIABLE errors)
    if(NOT status EQUAL 0)
        list(JOIN ARGN " " command)
        fail("`${command}` failed (${status}):\n${output}${errors}")
    endif()
    set(${out} "${output}${errors}" PARENT_SCOPE)
endfunction()

function(expect_in text part what)
    string(FIND "${text}" "${part}" at)
    if(at EQUAL -1)
        fail("${what}: no \"${part}\" in:\n${text}")
    endif()
endfunction()

file(REMOVE_RECURSE ${PREFIX})
run(ignored ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX})

# Where the build put its libraries (lib, or lib/<multiarch> for the prefix /usr).
file(GLOB core_libraries ${PREFIX}/lib*/liborvel-core.so ${PREFIX}/lib/*/liborvel-core.so)
list(LENGTH core_libraries found)
if(NOT found EQUAL 1)
    fail("expected one liborvel-core.so under ${PREFIX}, found: ${core_libraries}")
endif()
get_filename_component(libdir ${core_libraries} DIRECTORY)
set(plugins ${libdir}/orvel/plugins)

foreach(part bin/orvel include/orvel/graph.h include/orvel/plugin.h include/orvel/export.h
             include/qenbibtex/base.h include/qenbibtex/entry.h include/qenbibtex/file.h
             include/qenbibtex/parsedbibfile.h include/qenbibtex/value.h
             include/qenbibtex/author.h)
    if(NOT EXISTS ${PREFIX}/${part})
        fail("not installed: ${PREFIX}/${part}")
    endif()
endforeach()
foreach(part ${libdir}/liborvel-export.so ${libdir}/libqenbibtex.a
             ${plugins}/libImportBibTeX.so ${plugins}/libFM3Layout.so)
    if(NOT EXISTS ${part})
        fail("not installed: ${part}")
    endif()
endforeach()

# Nothing installed may point into the build tree; each binary finds our libraries relative
# to itself.
file(RELATIVE_PATH lib_from_bin ${PREFIX}/bin ${libdir})
foreach(binary_and_runpath "${PREFIX}/bin/orvel|$ORIGIN/${lib_from_bin}"
                           "${libdir}/liborvel-export.so|$ORIGIN"
                           "${plugins}/libImportBibTeX.so|$ORIGIN/../.."
                           "${plugins}/libFM3Layout.so|$ORIGIN/../..")
    string(REPLACE "|" ";" pair "${binary_and_runpath}")
    list(GET pair 0 binary)
    list(GET pair 1 runpath)
    run(dynamic readelf -d ${binary})
    expect_in("${dynamic}" "[${runpath}]" "the RUNPATH of ${binary}")
    string(FIND "${dynamic}" "${BUILD_DIR}" at)
    if(NOT at EQUAL -1)
        fail("${binary} refers to the build tree:\n${dynamic}")
    endif()
endforeach()

# The installed command, with no environment at all, finds the installed plug-ins.
run(listing env -i ${PREFIX}/bin/orvel plugins)
expect_in("${listing}" "BibTeX" "orvel plugins")
expect_in("${listing}" "FM^3 (OGDF)" "orvel plugins")
run(help env -i ${PREFIX}/bin/orvel help BibTeX)
expect_in("${help}" "library: ${plugins}/libImportBibTeX.so" "orvel help BibTeX")
run(summary env -i ${PREFIX}/bin/orvel import BibTeX ${EXAMPLE_BIB} -o ${PREFIX}/coauthors.svg
    -o ${PREFIX}/map.html)
expect_in("${summary}" "Authors:       23" "orvel import")
file(READ ${PREFIX}/coauthors.svg picture)
# The map shows the import's laboratory members.
expect_in("${picture}" "Ring: laboratory member (KoRVA)" "the picture")
# The installed library renders it as PNG (in the test's environment, where a sanitizer build
# finds the suppressions of the font libraries' caches).
run(slides ${PREFIX}/bin/orvel import BibTeX ${EXAMPLE_BIB} -q -o ${PREFIX}/coauthors.png)
file(READ ${PREFIX}/coauthors.png signature LIMIT 8 HEX)
expect_in("${signature}" "89504e470d0a1a0a" "the PNG picture")
# The installed plug-in opens the module that holds igraph, beside it.
run(communities env -i ${PREFIX}/bin/orvel import BibTeX ${EXAMPLE_BIB} --no-layout --communities)
expect_in("${communities}" "Largest communities (4 in all):" "orvel import --communities")
# The map page holds its renderer, which the library carries: no data folder is installed.
file(READ ${PREFIX}/map.html page)
expect_in("${page}" "Chloé Dufresne" "the map page's data")
expect_in("${page}" "WebGL2RenderingContext" "the map page's renderer")

# A program built against the installed BibTeX library reads the example.
file(WRITE ${PREFIX}/read.cpp [[
#include <qenbibtex/file.h>
#include <iostream>
int main(int, char** argv) {
    qenbib::File file;
    file.readFromFile(argv[1], 0);
    std::cout << file.entries().size() << " entries\n";
}
]])
run(ignored ${CXX} ${CXX_FLAGS} -std=c++20 -I${PREFIX}/include ${PREFIX}/read.cpp
    -o ${PREFIX}/read ${libdir}/libqenbibtex.a ${ANTLR_LIBRARY})
run(read ${PREFIX}/read ${EXAMPLE_BIB})
expect_in("${read}" " entries" "the program over libqenbibtex")
file(REMOVE_RECURSE ${PREFIX})
