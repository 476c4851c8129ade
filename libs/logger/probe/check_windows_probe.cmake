# Runs the Windows logger probe under Wine with the debugstr channel and checks the debugger
# lines it wrote (Wine prints them on its standard error). Variables: WINE, PROBE.
set(ENV{WINEDEBUG} "+debugstr")
execute_process(COMMAND ${WINE} ${PROBE} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err TIMEOUT 60)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "probe failed (${rc}):\n${out}\n${err}")
endif()
set(expected
    ">>>>>>>>|- WARN in [qarn-logconf:sinks:12] - probe warning"
    ">>>>>>>>|- INFO in [qarn-logconf:config.cpp:7] - probe info"
    ">>>>>>>>|- ??? in [qarn-logconf:plain:1] - probe other"
    "probe sink line"
    "probe formatted 42 yyyy")
foreach(text IN LISTS expected)
  string(FIND "${err}" "${text}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "debugger output lacks '${text}':\n${err}")
  endif()
endforeach()
# Without a console window (the usual case under Wine) status reports reach the debugger only.
string(FIND "${out}" "probe warning" onStdout)
string(FIND "${out}" "probe sink line" sinkOnStdout)
if(NOT sinkOnStdout EQUAL -1)
  message(FATAL_ERROR "the debugger sink wrote to the console:\n${out}")
endif()
message(STATUS "probe output checked (status on stdout: ${onStdout})")
