# winzelk_test(<name> SOURCES ... [LIBS ...] [NEEDS_DB] [GUI] [E2E] [THREADS] [LOCKS lock...] [TIMEOUT seconds]
#              [DEPENDS <program target>...] [DEFINES <definition>...])
# One CTest entry per test, named <subsystem>_<unit>_test. With unity builds (the
# default) the tests of one folder are linked into one executable, so a test names
# the programs it runs and the definitions it needs here, never on a target of its
# own name; the executable of a test is its own only with -DWINZELK_UNITY=OFF.
# Labels: `unit` for tests that need nothing; otherwise `db` (uses the private MariaDB
# server, whose address tools/test passes through the environment), `gui` (windows,
# offscreen; gets a QApplication, the others a QCoreApplication), `e2e` (runs built
# programs as processes). Tests that create databases with fixed names (winzelk,
# tlgdb) take LOCKS winzelk_schema so they never run at the same time. THREADS
# adds the label `threads`: the test runs code that shares data between threads,
# and tools/test --tsan runs it under ThreadSanitizer.
set(WINZELK_TEST_PREFIXES platform common mysqlaccess ws link quarim ilquent programs testsupport)

# QtTest without its QT_TESTCASE_BUILDDIR and QT_TESTCASE_SOURCEDIR definitions:
# they hold the clone's absolute folders, so every window test would compile anew
# in each clone instead of coming from the shared compiler cache, and our tests
# (GoogleTest, not QTEST_MAIN or QFINDTESTDATA) never read them.
add_library(winzelk_qttest INTERFACE)
target_link_libraries(winzelk_qttest INTERFACE "$<LINK_ONLY:Qt6::Test>" Qt6::Core)
target_include_directories(winzelk_qttest SYSTEM INTERFACE "$<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>")
target_compile_definitions(winzelk_qttest INTERFACE QT_TESTLIB_LIB)

function(winzelk_test name)
  cmake_parse_arguments(T "NEEDS_DB;GUI;E2E;THREADS" "TIMEOUT" "SOURCES;LIBS;LOCKS;DEPENDS;DEFINES" ${ARGN})
  # TIMEOUT: seconds for a test that only waits on itself, so a fault ends it soon
  # instead of at the suite's limit. The default only ends a hung entry: one that
  # takes a minute and a half on a quiet machine (a second server killed and
  # started, values of the whole packet limit) takes ten times that on a machine
  # loaded far past its cores, and that must not fail it.
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 1500)
  endif()
  string(REGEX MATCH "^[a-z]+" prefix "${name}")
  if(NOT prefix IN_LIST WINZELK_TEST_PREFIXES OR NOT name MATCHES "_test$")
    message(FATAL_ERROR "test ${name}: name it <subsystem>_<unit>_test, subsystem one of ${WINZELK_TEST_PREFIXES}")
  endif()
  if(T_GUI)
    # Window tests drive the widgets with QTest's clicks and keys.
    set(main testsupport_main_widgets winzelk_qttest)
  else()
    set(main testsupport_main)
  endif()
  if(WINZELK_UNITY)
    # The tests of one folder share one executable, compiled in batches; each CTest
    # entry still runs only its own files' tests (testsupport/testselection.h).
    file(RELATIVE_PATH folder ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_SOURCE_DIR})
    string(MAKE_C_IDENTIFIER "tests_${folder}" executable)
    if(T_GUI)
      string(APPEND executable "_gui")
    endif()
    if(NOT TARGET ${executable})
      add_executable(${executable})
      target_link_libraries(${executable} PRIVATE testsupport ${main} GTest::gtest GTest::gmock)
    endif()
    target_sources(${executable} PRIVATE ${T_SOURCES})
    set(own "")
    foreach(source IN LISTS T_SOURCES)
      get_filename_component(source ${source} ABSOLUTE)
      file(RELATIVE_PATH source ${PROJECT_SOURCE_DIR} ${source})
      list(APPEND own ${source})
    endforeach()
    list(JOIN own "," own)
    set(environment ";WINZELK_TEST_SOURCES=${own}")
  else()
    set(executable ${name})
    add_executable(${executable} ${T_SOURCES})
    target_link_libraries(${executable} PRIVATE testsupport ${main} GTest::gtest GTest::gmock)
    set(environment "")
  endif()
  target_link_libraries(${executable} PRIVATE ${T_LIBS})
  if(T_DEPENDS)
    add_dependencies(${executable} ${T_DEPENDS})
  endif()
  if(T_DEFINES)
    target_compile_definitions(${executable} PRIVATE ${T_DEFINES})
  endif()
  add_test(NAME ${name} COMMAND ${executable})
  set(labels)
  if(T_NEEDS_DB)
    list(APPEND labels db)
  endif()
  if(T_GUI)
    list(APPEND labels gui)
  endif()
  if(T_E2E)
    list(APPEND labels e2e)
  endif()
  if(NOT labels)
    set(labels unit)
  endif()
  if(T_THREADS)
    list(APPEND labels threads)
  endif()
  # A run that skipped a test and failed none ends with 77 (testsupport/testoutcome.h):
  # CTest shows it as skipped. Not the gtest skip line: a match there would hide a
  # failure beside the skip.
  set_tests_properties(${name} PROPERTIES
    LABELS "${labels}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen${environment}"
    SKIP_RETURN_CODE 77
    TIMEOUT ${T_TIMEOUT})
  if(T_LOCKS)
    set_tests_properties(${name} PROPERTIES RESOURCE_LOCK "${T_LOCKS}")
  endif()
endfunction()

# winzelk_benchmark(<name> SOURCES ... [LIBS ...]): built only, never run by CTest.
function(winzelk_benchmark name)
  if(NOT benchmark_FOUND)
    return()
  endif()
  cmake_parse_arguments(B "" "" "SOURCES;LIBS" ${ARGN})
  add_executable(${name} ${B_SOURCES})
  target_link_libraries(${name} PRIVATE ${B_LIBS} testsupport benchmark::benchmark)
endfunction()
