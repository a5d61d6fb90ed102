# Runs PROGRAM --quick and fails unless it exits with 0 and its output matches every regular
# expression of EXPECT (a list), with no ratio left at 0.00x, nan or inf.
execute_process(COMMAND ${PROGRAM} --quick RESULT_VARIABLE result OUTPUT_VARIABLE out
                ERROR_VARIABLE err)
message("${out}")
if(NOT result EQUAL 0)
    message(FATAL_ERROR "${PROGRAM} --quick ended with ${result}:\n${err}")
endif()
foreach(pattern IN LISTS EXPECT)
    if(NOT out MATCHES "${pattern}")
        message(FATAL_ERROR "no line matches \"${pattern}\"\n${err}")
    endif()
endforeach()
if(out MATCHES "[ (]0\\.00x|nanx|infx|-nan")
    message(FATAL_ERROR "a ratio was not measured: ${CMAKE_MATCH_0}")
endif()
