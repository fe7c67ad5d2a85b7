# antlr_grammar(<out-var> GRAMMAR <file.g> OUTPUTS <generated files...> [DEPENDS <files...>])
# Generates C++ sources from an ANTLR 2 grammar into the build tree at build time.
# The generated files are listed in <out-var>; they are compiled without the
# project's warning flags, since the generator's code draws many warnings.
find_program(RUNANTLR runantlr REQUIRED)
find_path(ANTLR_INCLUDE_DIR antlr/CharScanner.hpp REQUIRED)
find_library(ANTLR_PIC_LIBRARY NAMES antlr-pic REQUIRED)
set(ANTLR_RUN_SCRIPT ${CMAKE_CURRENT_LIST_DIR}/RunAntlr.cmake)

function(antlr_grammar out_var)
    cmake_parse_arguments(ARG "" "GRAMMAR" "OUTPUTS;DEPENDS" ${ARGN})
    get_filename_component(grammar ${ARG_GRAMMAR} ABSOLUTE)
    set(out_dir ${CMAKE_CURRENT_BINARY_DIR}/generated)
    set(outputs "")
    foreach(f IN LISTS ARG_OUTPUTS)
        list(APPEND outputs ${out_dir}/${f})
    endforeach()
    add_custom_command(
        OUTPUT ${outputs}
        COMMAND ${CMAKE_COMMAND} -DRUNANTLR=${RUNANTLR} -DGRAMMAR=${grammar}
                -DOUT_DIR=${out_dir} -P ${ANTLR_RUN_SCRIPT}
        DEPENDS ${grammar} ${ARG_DEPENDS} ${ANTLR_RUN_SCRIPT}
        COMMENT "Generating the lexer and parser of ${ARG_GRAMMAR}"
        VERBATIM)
    set_source_files_properties(${outputs} PROPERTIES GENERATED TRUE COMPILE_OPTIONS "-w")
    set(${out_var} ${outputs} PARENT_SCOPE)
endfunction()
