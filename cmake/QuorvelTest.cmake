# Leak detection (in the sanitizer build) passes over the allocations the system libraries keep for
# the whole process; scripts/lsan.supp names them. Every test runs with it.
set(QUORVEL_LSAN_OPTIONS "LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/scripts/lsan.supp:print_suppressions=0")

# A build whose tests are only compiled, never run (scripts/test's Release build: the sanitizer build
# links and runs them), leaves their executables unlinked.
option(QUORVEL_LINK_TESTS "Link the test executables and register them with ctest" ON)

# quorvel_add_test(<name> SOURCES <files...> LIBS <targets...>)
# Builds one QtTest executable and registers it with ctest. Tests run offscreen with QStandardPaths in
# test mode (see tests/support/TestSupport.h), so they never touch a person's data.
function(quorvel_add_test name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
    if(QUORVEL_LINK_TESTS)
        add_executable(${name} ${ARG_SOURCES})
    else()
        add_library(${name} OBJECT ${ARG_SOURCES})
    endif()
    # A test is one source: there is nothing to batch.
    set_target_properties(${name} PROPERTIES UNITY_BUILD OFF)
    target_link_libraries(${name} PRIVATE quorvel_build Qt6::Test quorvel_test_support ${ARG_LIBS})
    if(NOT QUORVEL_LINK_TESTS)
        return()
    endif()
    add_test(NAME ${name} COMMAND ${name})
    set_tests_properties(${name} PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=offscreen;QUORVEL_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output;${QUORVEL_LSAN_OPTIONS}"
        TIMEOUT 300)
endfunction()

# quorvel_add_folder_tests(LIBS <targets...>)
# Every Test<Name>.cpp in the calling folder becomes the test executable test_<Name>, so that tests can
# be added to a folder without editing its CMakeLists.txt.
function(quorvel_add_folder_tests)
    cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/Test*.cpp)
    foreach(source IN LISTS sources)
        get_filename_component(stem ${source} NAME_WE)
        string(REGEX REPLACE "^Test" "" name ${stem})
        quorvel_add_test(test_${name} SOURCES ${source} LIBS ${ARG_LIBS})
    endforeach()
endfunction()

# quorvel_add_folder_library(<target> [PUBLIC <targets...>] [PRIVATE <targets...>] [EXCLUDE <files...>])
# A folder's static library from every source file in it (not its subfolders) but the EXCLUDE ones.
# PUBLIC names what its headers include, so that its users get it too; PRIVATE what only its sources use.
function(quorvel_add_folder_library target)
    cmake_parse_arguments(ARG "" "" "PUBLIC;PRIVATE;EXCLUDE" ${ARGN})
    file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
    foreach(excluded IN LISTS ARG_EXCLUDE)
        list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
    endforeach()
    add_library(${target} STATIC ${sources})
    target_link_libraries(${target} PUBLIC quorvel_build ${ARG_PUBLIC} PRIVATE ${ARG_PRIVATE})
endfunction()

# quorvel_add_xvfb_test(<test target> [SCREEN <WxHxD>] [ARGS <arguments...>])
# Runs a picture test again on a real X server (Xvfb), so people can compare its pictures with the
# offscreen ones; registered as <test target>_xvfb.
find_program(XVFB_RUN xvfb-run)
function(quorvel_add_xvfb_test target)
    cmake_parse_arguments(ARG "" "SCREEN" "ARGS" ${ARGN})
    if(NOT XVFB_RUN OR NOT QUORVEL_LINK_TESTS)
        return()
    endif()
    set(server_args)
    if(ARG_SCREEN)
        set(server_args -s "-screen 0 ${ARG_SCREEN}")
    endif()
    add_test(NAME ${target}_xvfb COMMAND ${XVFB_RUN} -a ${server_args} $<TARGET_FILE:${target}> ${ARG_ARGS})
    set_tests_properties(${target}_xvfb PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;QUORVEL_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output;${QUORVEL_LSAN_OPTIONS}"
        TIMEOUT 300)
endfunction()

# quorvel_add_screen_test(<test target> [SCREEN <WxHxD>])
# Runs a test on a real X server (Xvfb) with a window manager (openbox) beside it, for tests that
# compare what the screen shows with what the widgets paint; registered as <test target>_screen.
find_program(OPENBOX openbox)
function(quorvel_add_screen_test target)
    cmake_parse_arguments(ARG "" "SCREEN" "" ${ARGN})
    if(NOT XVFB_RUN OR NOT OPENBOX OR NOT QUORVEL_LINK_TESTS)
        return()
    endif()
    set(screen 1600x1000x24)
    if(ARG_SCREEN)
        set(screen ${ARG_SCREEN})
    endif()
    add_test(NAME ${target}_screen
        COMMAND ${XVFB_RUN} -a -s "-screen 0 ${screen}" ${CMAKE_SOURCE_DIR}/scripts/with-window-manager
            $<TARGET_FILE:${target}>)
    set_tests_properties(${target}_screen PROPERTIES
        ENVIRONMENT "QT_QPA_PLATFORM=xcb;QUORVEL_TEST_OUTPUT=${CMAKE_BINARY_DIR}/test-output;${QUORVEL_LSAN_OPTIONS}"
        TIMEOUT 300)
endfunction()
