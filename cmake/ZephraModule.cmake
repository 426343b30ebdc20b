# Helpers shared by every module: one place for warnings, sanitizers, tests and fuzz targets.

# Most of the time a source file takes to compile goes into the headers it includes and the inline
# code they bring, the same for every file of a module. With ZEPHRA_UNITY the sources of a module are
# compiled twelve at a time (CMake's unity build), and test programs a few test files at a time
# (ZephraTestUnity.cmake): well under half the work of a clean build. For a module this means that
# names local to a file (in an anonymous namespace or static) must be unique in the module, or two
# files' helpers would meet: a constant defined twice does not compile, and a function of the same
# name with other parameters could be taken instead of the file's own. The test UniqueLocalNames
# checks it. An edited source compiles again with the others of its batch. Measured on the modules
# and programs: a clean build takes 190 s of CPU in batches of twelve (180 s in sixteen, 210 s in
# eight, 480 s one source at a time), an edit 4.3 s on average (5.0 s, 3.5 s, 1.6 s); twelve keeps
# the clean build, CI's time, within a few per cent of the least. Off (-DZEPHRA_UNITY=OFF), every
# source compiles on its own.
option(ZEPHRA_UNITY "Compile several sources of a module or a test program at a time" ON)

# zephra_system_program(<variable> <name>)
# The program <name> as the system has it, for the commands of the tests: found in the system's own
# folders only, never where the PATH of the user who configured the build leads first (a python3 of
# a version manager in their home). Whoever runs the tests runs those commands, and another user may
# not reach that home. Without it the configure stops and says so.
set(ZEPHRA_SYSTEM_PROGRAM_FOLDERS /usr/bin /bin /usr/local/bin)
function(zephra_system_program variable name)
  find_program(path NAMES ${name} PATHS ${ZEPHRA_SYSTEM_PROGRAM_FOLDERS} NO_DEFAULT_PATH NO_CACHE)
  if(NOT path)
    list(JOIN ZEPHRA_SYSTEM_PROGRAM_FOLDERS ", " folders)
    message(FATAL_ERROR "The tests run ${name} as the system has it, and none is in ${folders}: "
                        "scripts/install-deps installs it.")
  endif()
  set(${variable} ${path} PARENT_SCOPE)
endfunction()

# The checks around the test programs are Python scripts in this folder, and some run ctest.
if(ZEPHRA_TESTS)
  zephra_system_program(ZEPHRA_PYTHON python3)
  zephra_system_program(ZEPHRA_CTEST ctest)
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ZephraTestPrograms.cmake)

function(zephra_set_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
                                           -Wcast-align -Wunused -Woverloaded-virtual -Wconversion
                                           -Wsign-conversion)
  if(ZEPHRA_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# zephra_apply_sanitizers(<target>)
function(zephra_apply_sanitizers target)
  if(ZEPHRA_SANITIZE)
    target_compile_options(${target} PRIVATE -fsanitize=address,undefined -fno-omit-frame-pointer
                                             -fno-sanitize-recover=undefined)
    target_link_options(${target} PRIVATE -fsanitize=address,undefined)
  endif()
endfunction()

# zephra_optimise_fuzzed_code()
# The sanitizer build compiles without optimisation (scripts/build --sanitize): the sanitizers find
# the same faults in the tests, and the build takes half the time. The code a fuzz target runs is
# the exception: the fuzz target and every library it links are optimised (-O1), for many more inputs
# a second, and carry libFuzzer's coverage points, so that the target sees the code it drives and not
# only its own file. Called once every target exists.
function(zephra_optimise_fuzzed_code)
  get_property(pending GLOBAL PROPERTY ZEPHRA_FUZZ_TARGETS)
  set(seen)
  while(pending)
    list(POP_FRONT pending target)
    if(target IN_LIST seen)
      continue()
    endif()
    list(APPEND seen ${target})
    get_target_property(type ${target} TYPE)
    set(links)
    if(NOT type STREQUAL "INTERFACE_LIBRARY")
      get_target_property(direct ${target} LINK_LIBRARIES)
      if(direct)
        list(APPEND links ${direct})
      endif()
    endif()
    get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
    if(interface)
      list(APPEND links ${interface})
    endif()
    foreach(link IN LISTS links)
      # Also the names inside generator expressions: $<LINK_LIBRARY:WHOLE_ARCHIVE,zephra_x_objects>.
      string(REGEX MATCHALL "zephra_[A-Za-z0-9_]+" names "${link}")
      foreach(name IN LISTS names)
        if(TARGET ${name})
          list(APPEND pending ${name})
        endif()
      endforeach()
    endforeach()
    if(type STREQUAL "STATIC_LIBRARY")
      target_compile_options(${target} PRIVATE -O1 -fsanitize=fuzzer-no-link)
    elseif(type STREQUAL "EXECUTABLE")
      target_compile_options(${target} PRIVATE -O1)
    endif()
  endwhile()
endfunction()

# zephra_unity_module(<target> <name> <sources> <skipped>)
# With ZEPHRA_UNITY the library <target> is compiled twelve sources at a time, but the <skipped> ones
# (file names beside the calling CMakeLists.txt), and UniqueLocalNames.<name> checks the others.
function(zephra_unity_module target name sources skipped)
  if(NOT ZEPHRA_UNITY)
    return()
  endif()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 12)
  set(together)
  foreach(source IN LISTS sources)
    get_filename_component(source ${source} ABSOLUTE)
    list(APPEND together ${source})
  endforeach()
  foreach(file IN LISTS skipped)
    set_source_files_properties(${file} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    list(REMOVE_ITEM together ${CMAKE_CURRENT_SOURCE_DIR}/${file})
  endforeach()
  list(LENGTH together together_count)
  if(together_count GREATER 1)
    zephra_add_test(NAME UniqueLocalNames.${name} LIMIT CHECK
                    COMMAND ${ZEPHRA_PYTHON} ${PROJECT_SOURCE_DIR}/cmake/check_local_names.py ${together})
  endif()
endfunction()

# zephra_add_module(NAME <name> [WHOLE_ARCHIVE] [EXCLUDE <files...>] [DEPS <targets...>]
#                   [PUBLIC_DEPS <targets...>] [UNITY_SKIP <files...>])
# Builds the static library zephra_<name> from every .cpp beside the calling CMakeLists.txt but the
# EXCLUDE ones (a program's main.cpp, built into its executable).
# Headers are included from the repository root: #include "geometry/archive.h".
# WHOLE_ARCHIVE: the module registers factories from static objects, which the linker would drop
# from a plain static archive; zephra_<name> then links every object file of zephra_<name>_objects.
# UNITY_SKIP: sources compiled on their own even with ZEPHRA_UNITY.
function(zephra_add_module)
  cmake_parse_arguments(ARG "WHOLE_ARCHIVE" "NAME" "EXCLUDE;DEPS;PUBLIC_DEPS;UNITY_SKIP" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(excluded IN LISTS ARG_EXCLUDE)
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  set(target zephra_${ARG_NAME})
  if(ARG_WHOLE_ARCHIVE)
    set(target zephra_${ARG_NAME}_objects)
    add_library(zephra_${ARG_NAME} INTERFACE)
    target_link_libraries(zephra_${ARG_NAME} INTERFACE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${target}>")
  endif()
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${target} PUBLIC ${ARG_PUBLIC_DEPS} PRIVATE ${ARG_DEPS})
  zephra_set_warnings(${target})
  zephra_apply_sanitizers(${target})
  zephra_unity_module(${target} ${ARG_NAME} "${sources}" "${ARG_UNITY_SKIP}")
  # Sanitizer flags propagate to everything that links the module.
  if(ZEPHRA_SANITIZE)
    target_link_options(${target} INTERFACE -fsanitize=address,undefined)
  endif()
endfunction()

# zephra_add_page_resources(<target> <resource name> <file>=<alias>...)
# The pages and pictures of the HTML dialogs in the module's res/ folder, as Qt resources of the
# target. The dialog framework finds each at run time under its alias, the name the pages and the
# code ask for, below one prefix for every module: :/htmlui/<alias> ("HTM_CTRL_COMMON.HTML").
function(zephra_add_page_resources target name)
  set(files)
  foreach(entry IN LISTS ARGN)
    string(REPLACE "=" ";" pair ${entry})
    list(GET pair 0 file)
    list(GET pair 1 alias)
    set_source_files_properties(res/${file} PROPERTIES QT_RESOURCE_ALIAS ${alias})
    list(APPEND files res/${file})
  endforeach()
  qt_add_resources(${target} ${name} PREFIX /htmlui FILES ${files})
endfunction()

# zephra_add_fuzzer(NAME <name> SOURCES <files...> DEPS <targets...>)
# libFuzzer targets exist only in the clang sanitizer build (ZEPHRA_FUZZ). Each starts from its seed
# corpus in <module>/fuzz/corpus/<name>/; the test FuzzSeeds.<name> (in every build) checks it has one.
function(zephra_add_fuzzer)
  cmake_parse_arguments(ARG "" "NAME" "SOURCES;DEPS" ${ARGN})
  zephra_add_test(NAME FuzzSeeds.${ARG_NAME} LIMIT CHECK
                  COMMAND ${CMAKE_COMMAND} -DSEEDS=${CMAKE_CURRENT_SOURCE_DIR}/fuzz/corpus/${ARG_NAME}
                          -P ${PROJECT_SOURCE_DIR}/cmake/CheckFuzzSeeds.cmake)
  if(NOT ZEPHRA_FUZZ)
    return()
  endif()
  add_executable(${ARG_NAME} ${ARG_SOURCES})
  set_property(GLOBAL APPEND PROPERTY ZEPHRA_FUZZ_TARGETS ${ARG_NAME})
  target_link_libraries(${ARG_NAME} PRIVATE ${ARG_DEPS})
  target_compile_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  target_link_options(${ARG_NAME} PRIVATE -fsanitize=fuzzer)
  zephra_set_warnings(${ARG_NAME})
  zephra_apply_sanitizers(${ARG_NAME})
endfunction()
