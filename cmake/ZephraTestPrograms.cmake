# Test programs: their compiler, the directory each is defined in, their build and their registration
# with CTest.
include(${CMAKE_CURRENT_LIST_DIR}/ZephraTestUnity.cmake)

# The compiler of the test programs is clang, in every build. Their code is unoptimised assertion code,
# which clang compiles in about 60 % of GCC's time (0.50 to 0.68 of it, measured on the test programs),
# and their warnings, errors as everywhere, are then clang's besides GCC's on the code they test. GCC
# compiles the modules, programs, benchmarks and test support libraries of the normal build; clang
# compiles everything in the sanitizer build. clang is looked up at every configure and never cached,
# so a build folder configured before clang was installed builds as a new one does; without clang the
# configure stops and says so instead of falling back to GCC, to which the tests' code is not
# warning-free.

# zephra_choose_test_compiler(): ZEPHRA_TEST_CXX_PATH and ZEPHRA_TEST_CXX_VERSION in the calling scope,
# and the choice and its reason in the configure output.
function(zephra_choose_test_compiler)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    set(path ${CMAKE_CXX_COMPILER})
    set(version ${CMAKE_CXX_COMPILER_VERSION})
    set(reason "the build's compiler")
  else()
    find_program(path NAMES clang++ NO_CACHE)
    if(NOT path)
      message(FATAL_ERROR "The test programs are compiled by clang, and clang++ is not installed: "
                          "scripts/install-deps installs it.")
    endif()
    execute_process(COMMAND ${path} -dumpversion OUTPUT_VARIABLE version OUTPUT_STRIP_TRAILING_WHITESPACE)
    set(reason "which compiles their unoptimised code in about 60 % of GCC's time")
  endif()
  message(STATUS "Compiler of the test programs: Clang ${version} (${path}), ${reason}; of the modules, "
                 "programs and benchmarks: ${CMAKE_CXX_COMPILER_ID} ${CMAKE_CXX_COMPILER_VERSION} "
                 "(${CMAKE_CXX_COMPILER})")
  set(ZEPHRA_TEST_CXX_PATH ${path} PARENT_SCOPE)
  set(ZEPHRA_TEST_CXX_VERSION ${version} PARENT_SCOPE)
endfunction()
if(ZEPHRA_TESTS)
  zephra_choose_test_compiler()
endif()

# zephra_use_test_compiler(): makes the test programs' compiler the C++ compiler of the calling
# directory. CMake takes one C++ compiler per directory, the one its compile and link rules name,
# and compile_commands.json names it too; its precompiled headers are then clang's own.
macro(zephra_use_test_compiler)
  if(NOT ZEPHRA_TEST_CXX_PATH STREQUAL CMAKE_CXX_COMPILER)
    set(CMAKE_CXX_COMPILER ${ZEPHRA_TEST_CXX_PATH})
    set(CMAKE_CXX_COMPILER_ID Clang)
    set(CMAKE_CXX_COMPILER_VERSION ${ZEPHRA_TEST_CXX_VERSION})
    set(CMAKE_PCH_EXTENSION .pch)
    set(CMAKE_PCH_PROLOGUE "#pragma clang system_header")
    set(CMAKE_CXX_COMPILE_OPTIONS_CREATE_PCH -Xclang -emit-pch -Xclang -include -Xclang <PCH_HEADER>
                                             -x c++-header)
    set(CMAKE_CXX_COMPILE_OPTIONS_USE_PCH -Xclang -include-pch -Xclang <PCH_FILE> -Xclang -include
                                          -Xclang <PCH_HEADER>)
    # The templates of the header are instantiated once, in it, instead of in every source.
    set(CMAKE_CXX_COMPILE_OPTIONS_INSTANTIATE_TEMPLATES_PCH -fpch-instantiate-templates)
  endif()
endmacro()

# Every CTest test runs through zephra_run_test (testing/launcher/run_test.cpp): in a temporary folder
# and a home of its own, which it must leave empty, and within a time limit, after which it is stopped
# with what it started, naming the test it was running, and its folders are removed. CTest's TIMEOUT,
# a minute later, only catches a launcher that could not end it. Each limit is ten times or more the
# longest run of its kind on a quiet machine and three times or more the longest on a busy two-core one
# (two busy loops on the two cores the tests ran on, docs/testing.md), so that a machine ten times
# slower still passes while a hang fails and names its test:
set(ZEPHRA_TIME_LIMIT_TEST 600)         # one test of a test program: up to 40 s quiet, 180 s busy
set(ZEPHRA_TIME_LIMIT_WHOLE 3600)       # a test program whole: the start-up tests 160 s quiet, 890 s busy
set(ZEPHRA_TIME_LIMIT_SANITIZED 7200)   # a test program whole, unoptimised and checked by the sanitizers
set(ZEPHRA_TIME_LIMIT_BENCH 600)        # a benchmark program's light cases: up to 20 s quiet, 70 s busy
set(ZEPHRA_TIME_LIMIT_CHECK 300)        # a check of the sources or the build, the sample library's build
set(ZEPHRA_TIMEOUT_MARGIN 60)           # CTest's TIMEOUT beyond the time limit
# Every test also has a memory limit: the resident memory of all the processes it started together, in
# MB (the launcher kills them when they hold more, naming the test). A walk that does not end, filling
# a list, then fails its test instead of taking the runner's memory. Four times or more the heaviest:
# the start-up tests whole, with the program on an X desktop, hold 510 MB; under the sanitizers, whose
# allocator holds freed memory back and whose shadow grows with what is used, the library tool's tests
# whole hold 2,100 MB and the start-up tests 1,170 MB.
set(ZEPHRA_MEMORY_LIMIT 2048)
if(ZEPHRA_SANITIZE)
  set(ZEPHRA_MEMORY_LIMIT 8192)
endif()

# zephra_add_test(NAME <name> LIMIT <TEST|WHOLE|SANITIZED|BENCH|CHECK> [LONG_TEMP_FOLDER] [NO_RECORD]
#                 COMMAND <command> [<argument>...])
# Registers <command> with CTest, run through zephra_run_test with the time limit of its kind, the
# memory limit and a TIMEOUT. LONG_TEMP_FOLDER: its temporary folder's path is at least 230 bytes long.
# NO_RECORD: the launcher notes nothing of what the command makes in the shared temporary folders (run
# without root), for the launcher's own tests and benchmark, which note that themselves (a process has
# one listener for its calls). The caller sets the test's other properties. Without ZEPHRA_TESTS,
# nothing (and so for the functions below).
function(zephra_add_test)
  if(NOT ZEPHRA_TESTS)
    return()
  endif()
  cmake_parse_arguments(ARG "LONG_TEMP_FOLDER;NO_RECORD" "NAME;LIMIT" "COMMAND" ${ARGN})
  set(limit ${ZEPHRA_TIME_LIMIT_${ARG_LIMIT}})
  if(NOT limit)
    message(FATAL_ERROR "zephra_add_test(${ARG_NAME}): no time limit of the kind '${ARG_LIMIT}'")
  endif()
  set(options)
  if(ARG_LONG_TEMP_FOLDER)
    list(APPEND options --long-temp-folder)
  endif()
  if(ARG_NO_RECORD)
    list(APPEND options --no-record)
  endif()
  add_test(NAME ${ARG_NAME} COMMAND $<TARGET_FILE:zephra_run_test> --time-limit ${limit}
                                    --memory-limit ${ZEPHRA_MEMORY_LIMIT} ${options} -- ${ARG_COMMAND})
  math(EXPR timeout "${limit} + ${ZEPHRA_TIMEOUT_MARGIN}")
  set_tests_properties(${ARG_NAME} PROPERTIES TIMEOUT ${timeout})
endfunction()

# zephra_register_tests(<target> <environment> <cost> [NO_RECORD])
# Registers every test case of the test program with CTest, each run alone in a process of its own
# (`ctest -R Archive` runs a group), and the program run whole as whole.<target> (label "whole"):
# all its tests in one process, one after the other, so that state a test leaves behind (a flag, a
# singleton, a pending timer) fails there. <environment> is the tests' environment (VAR=value list);
# <cost> the whole run's CTest COST: CTest starts the tests of higher cost first.
# Every test also finds the sample library that CTest prepared for the run in ZEPHRA_SAMPLE_LIBRARY
# (tools/zph-lib builds it once, before the first test that needs it), so that test processes copy it
# instead of each building it again.
# The sanitizer build registers each program whole only: every test still runs once under the
# sanitizers, without a sanitized process start per test; each test alone in a process is the normal
# build's run.
# Each test runs through zephra_run_test (zephra_add_test); the whole program's temporary folder has a
# long path: no test depends on that path, and none leaves anything behind. NO_RECORD: see
# zephra_add_test.
function(zephra_register_tests target environment cost)
  cmake_parse_arguments(ARG "NO_RECORD" "" "" ${ARGN})
  set(record)
  if(ARG_NO_RECORD)
    set(record NO_RECORD)
  endif()
  list(APPEND environment "ZEPHRA_SAMPLE_LIBRARY=${ZEPHRA_PREPARED_SAMPLE_LIBRARY}")
  if(NOT ZEPHRA_SANITIZE)
    # gtest_discover_tests starts the program, to list its tests once it is built and in each test,
    # with the target's CROSSCOMPILING_EMULATOR in front (in CMake before 3.28, or with its policy
    # CMP0158 OLD, also when not cross-compiling): there, the launcher with a test's time limit and the
    # memory limit.
    add_dependencies(${target} zephra_run_test)
    set(launcher $<TARGET_FILE:zephra_run_test> --time-limit ${ZEPHRA_TIME_LIMIT_TEST}
                 --memory-limit ${ZEPHRA_MEMORY_LIMIT})
    if(ARG_NO_RECORD)
      list(APPEND launcher --no-record)
    endif()
    list(APPEND launcher --)
    set_target_properties(${target} PROPERTIES CROSSCOMPILING_EMULATOR "${launcher}")
    gtest_discover_tests(${target} DISCOVERY_TIMEOUT 60)
    # gtest_discover_tests would pass on each element of a list as a property of its own (CMake 3.25),
    # so a file that CTest reads after the discovered tests gives them their environment.
    math(EXPR timeout "${ZEPHRA_TIME_LIMIT_TEST} + ${ZEPHRA_TIMEOUT_MARGIN}")
    set(properties ${CMAKE_CURRENT_BINARY_DIR}/${target}_properties.cmake)
    file(WRITE ${properties}
         "if(${target}_TESTS)\n"
         "  set_tests_properties(\${${target}_TESTS} PROPERTIES ENVIRONMENT [==[${environment}]==]\n"
         "                       FIXTURES_REQUIRED sample_library\n"
         "                       TIMEOUT ${timeout})\n"
         "endif()\n")
    set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES ${properties})
  endif()
  zephra_add_test(NAME whole.${target} LIMIT WHOLE LONG_TEMP_FOLDER ${record} COMMAND $<TARGET_FILE:${target}>)
  set_tests_properties(whole.${target} PROPERTIES LABELS whole ENVIRONMENT "${environment}"
                                                  FIXTURES_REQUIRED sample_library
                                                  COST ${cost})
endfunction()

# zephra_test_program(<target>)
# What every test program shares: the test framework, the compiled-in source folder (tests find their
# fixtures through it, so they run the same way directly and through CTest), warnings, sanitizers and
# one precompiled header. Test code is mostly assertion macros: optimising it and its full debug
# information cost half of the build and buy nothing. The precompiled header (the test framework and
# the standard library) is built once, by zephra_tests_pch, which compiles nothing else, with the
# same flags; test programs are position-independent code, as Qt asks of those that use it, so that
# the one header serves them all.
function(zephra_test_program target)
  target_link_libraries(${target} PRIVATE GTest::gtest_main GTest::gmock)
  target_compile_definitions(${target} PRIVATE ZEPHRA_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  zephra_set_warnings(${target})
  zephra_apply_sanitizers(${target})
  target_compile_options(${target} PRIVATE $<$<CONFIG:RelWithDebInfo>:-O0 -g1> -fPIC)
  if(NOT target STREQUAL "zephra_tests_pch" AND TARGET zephra_crash_stack)
    # A fault names its place: the stack of the thread that faulted (testing/crash_stack.cpp).
    target_link_libraries(${target} PRIVATE zephra_crash_stack)
  endif()
  if(NOT target STREQUAL "zephra_tests_pch")
    if(NOT TARGET zephra_tests_pch)
      # Written only when it changed, so that a new CMake run does not make it compile again.
      file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/zephra_tests_pch.cpp
           CONTENT "// The test programs' precompiled header.\n")
      add_library(zephra_tests_pch STATIC ${PROJECT_BINARY_DIR}/zephra_tests_pch.cpp)
      zephra_test_program(zephra_tests_pch)
      target_precompile_headers(zephra_tests_pch PRIVATE
        <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <cmath> <cstdint> <cstring> <filesystem>
        <fstream> <functional> <map> <memory> <optional> <set> <sstream> <string> <string_view>
        <unordered_map> <utility> <variant> <vector>)
    endif()
    target_precompile_headers(${target} REUSE_FROM zephra_tests_pch)
  endif()
endfunction()

# zephra_add_test_program(<target> SOURCES <files...> [DEPS <targets...>] [ENVIRONMENT <VAR=value...>]
#                         [REOPENED <namespaces...>] [CHECK_WITHOUT_SAMPLE_LIBRARY] [LONGEST_WHOLE_RUN]
#                         [SANITIZER_TESTS <gtest filter>] [NO_RECORD])
# The test program <target> from <files> (paths relative to the calling CMakeLists.txt), linked with
# <targets>, built into the calling directory's build folder and registered with CTest. ENVIRONMENT
# adds variables to every test's environment (QT_QPA_PLATFORM=offscreen for GUI tests); REOPENED, see
# zephra_test_unity_sources. CHECK_WITHOUT_SAMPLE_LIBRARY also registers
# without_sample_library.<target>: the program run whole with the prepared sample library missing,
# whose tests that need it must each fail naming the cause while the program goes on and ends
# normally (cmake/check_without_sample_library.py). The whole programs, the longest tests of a run,
# start before the others; LONGEST_WHOLE_RUN, for the program whose whole run takes longest, starts
# that one before them all, so that the run does not end waiting on it alone. NO_RECORD: see
# zephra_add_test.
# The program is defined in a directory of its own (cmake/test_program), whose C++ compiler is the
# test programs' compiler; the calling CMakeLists.txt goes on to set its properties, definitions and
# dependencies as for any target.
# In the sanitizer build the test programs of the modules that need Qt (their folders set
# ZEPHRA_QT_MODULE) cost more than CI's time allows: the build builds the program and those modules,
# but of their test programs only those given SANITIZER_TESTS, and runs only the tests the filter
# names (sanitized.<target>), the program's own processes among them.
function(zephra_add_test_program target)
  cmake_parse_arguments(ZEPHRA_TEST "CHECK_WITHOUT_SAMPLE_LIBRARY;LONGEST_WHOLE_RUN;NO_RECORD" "SANITIZER_TESTS"
                        "SOURCES;DEPS;ENVIRONMENT;REOPENED" ${ARGN})
  if(NOT ZEPHRA_TESTS)
    return()
  endif()
  if(ZEPHRA_SANITIZE AND ZEPHRA_QT_MODULE AND NOT ZEPHRA_TEST_SANITIZER_TESTS)
    return()
  endif()
  set(ZEPHRA_TEST_TARGET ${target})
  list(TRANSFORM ZEPHRA_TEST_SOURCES PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ REGEX "^[^/]")
  set(ZEPHRA_TEST_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR})
  add_subdirectory(${PROJECT_SOURCE_DIR}/cmake/test_program ${CMAKE_CURRENT_BINARY_DIR}/tests/${target})
endfunction()

# zephra_add_tests(MODULE <name> [DEPS <targets...>] [ENVIRONMENT <VAR=value...>]
#                  [CHECK_WITHOUT_SAMPLE_LIBRARY])
# The test program zephra_<name>_tests of the module zephra_<name> from its tests/*.cpp
# (zephra_add_test_program).
function(zephra_add_tests)
  cmake_parse_arguments(ARG "CHECK_WITHOUT_SAMPLE_LIBRARY" "MODULE" "DEPS;ENVIRONMENT" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/tests/*.cpp)
  if(NOT sources)
    return()
  endif()
  set(check)
  if(ARG_CHECK_WITHOUT_SAMPLE_LIBRARY)
    set(check CHECK_WITHOUT_SAMPLE_LIBRARY)
  endif()
  zephra_add_test_program(zephra_${ARG_MODULE}_tests SOURCES ${sources} DEPS zephra_${ARG_MODULE} ${ARG_DEPS}
                          ENVIRONMENT ${ARG_ENVIRONMENT} ${check})
endfunction()
