# Build functions shared by the whole tree.
#
#   zeb_program(NAME [FLOAT] [NOEXIT] [WINDOWS] SOURCES...)
#       A program whose C library and start-up is the runtime. FLOAT links the
#       formatting engine with floating point (otherwise the one that prints
#       "NO FLOATS"); NOEXIT links the error routine that returns instead of
#       exiting. A program's own definitions of the runtime's slots (m_altread,
#       m_altwrite, isatty, m_exithook, m_premain) win over the defaults,
#       which sit in archive members of their own.
#   zeb_native_program(NAME [WINDOWS] SOURCES...)
#       A program on the normal mingw C++ runtime, linked statically.
#   zeb_test(NAME COMMAND cmd args... [ENV VAR=value...] [WORKING_DIRECTORY dir])
#       A CTest case that runs a Win32 command under Wine; the first word of
#       COMMAND is usually $<TARGET_FILE:target>.
#   zeb_cases(NAME PROGRAM target FILE table [ENV VAR=value...])
#       A table of command-line cases for one program (tests/harness/cases.py).
#   zeb_window_test(NAME SCRIPT file [VARS VAR=value...] [ENV VAR=value...] [TIMEOUT s])
#   zeb_window_test(NAME COMMAND cmd args... [ENV VAR=value...] [TIMEOUT s])
#       A window test (label window): a driver script (tests/harness/README.md),
#       or any command (Python tests importing tests/harness/winharness.py),
#       in a Wine session of its own on an X display of its own.
#
#   ZEB_ROOT: build/root, the suite's installed root. `./zeb run` points
#       ROOTDIR at it; a program puts the files it looks up under the root
#       there (for example ${ZEB_ROOT}/etc/...).

set(ZEB_WINERUN ${CMAKE_SOURCE_DIR}/tests/harness/winerun)
set(ZEB_ROOT ${CMAKE_BINARY_DIR}/root)
file(MAKE_DIRECTORY ${ZEB_ROOT})
set(ZEB_CASES ${CMAKE_SOURCE_DIR}/tests/harness/cases.py)

execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=include
                OUTPUT_VARIABLE ZEB_GCC_INCLUDE OUTPUT_STRIP_TRAILING_WHITESPACE)

# Everything compiled against the runtime takes the flags of
# cmake/zebflags.txt, the list that tools/zebcc reads too: the runtime's
# headers only, no libstdc++, no exceptions or RTTI, nothing of mingw's C
# runtime at link time.
set(ZEB_FLAGS_FILE ${CMAKE_SOURCE_DIR}/cmake/zebflags.txt)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${ZEB_FLAGS_FILE})
file(STRINGS ${ZEB_FLAGS_FILE} zeb_flag_lines)
set(zeb_section "")
foreach(line IN LISTS zeb_flag_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  if(line MATCHES "^\\[(.*)\\]$")
    string(REPLACE "+" "x" zeb_section "${CMAKE_MATCH_1}")
    continue()
  endif()
  string(REPLACE "@INCLUDE@" "${CMAKE_SOURCE_DIR}/runtime/include" line "${line}")
  string(REPLACE "@GCCINCLUDE@" "${ZEB_GCC_INCLUDE}" line "${line}")
  if(line MATCHES " ")
    set(line "SHELL:${line}")
  endif()
  list(APPEND ZEB_FLAGS_${zeb_section} "${line}")
endforeach()

add_library(zeb_freestanding INTERFACE)
target_compile_options(zeb_freestanding INTERFACE ${ZEB_FLAGS_compile}
  "$<$<COMPILE_LANGUAGE:C>:${ZEB_FLAGS_c}>"
  "$<$<COMPILE_LANGUAGE:CXX>:${ZEB_FLAGS_cxx}>")
target_link_options(zeb_freestanding INTERFACE ${ZEB_FLAGS_link})
# The compile commands, for the test that compares them with zebcc's.
set(CMAKE_EXPORT_COMPILE_COMMANDS ON)

function(zeb_program NAME)
  cmake_parse_arguments(P "FLOAT;NOEXIT;WINDOWS" "" "" ${ARGN})
  add_executable(${NAME} ${P_UNPARSED_ARGUMENTS})
  if(P_FLOAT)
    target_sources(${NAME} PRIVATE $<TARGET_OBJECTS:zebrt_engine_float>)
  else()
    target_sources(${NAME} PRIVATE $<TARGET_OBJECTS:zebrt_engine_nofloat>)
  endif()
  if(P_NOEXIT)
    target_sources(${NAME} PRIVATE $<TARGET_OBJECTS:zebrt_errroutine_noexit>)
  else()
    target_sources(${NAME} PRIVATE $<TARGET_OBJECTS:zebrt_errroutine_exit>)
  endif()
  if(P_WINDOWS)
    target_link_options(${NAME} PRIVATE -mwindows)
  else()
    target_link_options(${NAME} PRIVATE -mconsole)
  endif()
  target_link_libraries(${NAME} PRIVATE zebrt zeb_freestanding)
  set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

function(zeb_native_program NAME)
  cmake_parse_arguments(P "WINDOWS" "" "" ${ARGN})
  add_executable(${NAME} ${P_UNPARSED_ARGUMENTS})
  target_link_options(${NAME} PRIVATE -static)
  if(P_WINDOWS)
    target_link_options(${NAME} PRIVATE -mwindows)
  endif()
  set_target_properties(${NAME} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
endfunction()

function(zeb_test NAME)
  cmake_parse_arguments(T "" "WORKING_DIRECTORY" "COMMAND;ENV" ${ARGN})
  if(NOT T_WORKING_DIRECTORY)
    set(T_WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  endif()
  add_test(NAME ${NAME} COMMAND ${ZEB_WINERUN} ${T_COMMAND}
           WORKING_DIRECTORY ${T_WORKING_DIRECTORY})
  set_tests_properties(${NAME} PROPERTIES
    ENVIRONMENT "ZEB_BUILD=${CMAKE_BINARY_DIR};${T_ENV}")
endfunction()

function(zeb_cases NAME)
  cmake_parse_arguments(T "" "PROGRAM;FILE" "ENV" ${ARGN})
  add_test(NAME ${NAME}
           COMMAND python3 ${ZEB_CASES} --program $<TARGET_FILE:${T_PROGRAM}>
                   --bin ${CMAKE_BINARY_DIR}/bin ${CMAKE_CURRENT_SOURCE_DIR}/${T_FILE}
           WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${NAME} PROPERTIES
    ENVIRONMENT "ZEB_BUILD=${CMAKE_BINARY_DIR};${T_ENV}")
endfunction()

set(ZEB_WINTEST ${CMAKE_SOURCE_DIR}/tests/harness/wintest.py)

function(zeb_window_test NAME)
  cmake_parse_arguments(T "" "SCRIPT;TIMEOUT" "COMMAND;VARS;ENV" ${ARGN})
  if(T_SCRIPT)
    set(cmd python3 ${ZEB_WINTEST} --name ${NAME} ${CMAKE_CURRENT_SOURCE_DIR}/${T_SCRIPT} ${T_VARS})
  else()
    set(cmd ${T_COMMAND})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${NAME} COMMAND ${cmd} WORKING_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  set_tests_properties(${NAME} PROPERTIES
    ENVIRONMENT "ZEB_BUILD=${CMAKE_BINARY_DIR};ZEB_TEST_NAME=${NAME};PYTHONPATH=${CMAKE_SOURCE_DIR}/tests/harness;${T_ENV}"
    FIXTURES_REQUIRED zeb_window LABELS window TIMEOUT ${T_TIMEOUT})
endfunction()
