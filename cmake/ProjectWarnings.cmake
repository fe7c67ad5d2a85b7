# project_warnings(target): the warning flags for the project's own code.
# Generated grammar sources get none of these (see AntlrGrammar.cmake).
function(project_warnings target)
    target_compile_options(${target} PRIVATE -Wall -Wextra)
endfunction()
