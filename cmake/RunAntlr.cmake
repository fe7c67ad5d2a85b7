# Runs the ANTLR 2 generator on one grammar (cmake -P script, called by antlr_grammar).
# The generator's chatter is shown only when it fails.
file(MAKE_DIRECTORY ${OUT_DIR})
execute_process(
    COMMAND ${RUNANTLR} -o ${OUT_DIR} ${GRAMMAR}
    RESULT_VARIABLE rc
    OUTPUT_VARIABLE out
    ERROR_VARIABLE out)
if(NOT rc EQUAL 0 OR out MATCHES "error")
    message(FATAL_ERROR "antlr failed on ${GRAMMAR}:\n${out}")
endif()
