# kwil_add_test(NAME name SOURCES ... LIBS ... [GUI] [SERVER] [TIMEOUT s] [LABELS ...])
# One QtTest executable per class under test. Every test runs headless with a
# fixed locale and its own HOME and XDG folders, so nothing leaks between tests
# or into the developer's desktop. SERVER runs it beside a private Firebird
# server of its own (tests/support/fbserver.sh, support/TestServer.h), which
# is stopped again however the test ends; skipped when no server is installed.
function(kwil_add_test)
  cmake_parse_arguments(T "GUI;SERVER" "NAME;TIMEOUT" "SOURCES;LIBS;LABELS" ${ARGN})
  add_executable(${T_NAME} ${T_SOURCES})
  target_link_libraries(${T_NAME} PRIVATE kwil_testsupport ${T_LIBS} Qt6::Test kwil_warnings)
  set(home ${CMAKE_BINARY_DIR}/testhome/${T_NAME})
  if(T_SERVER)
    add_test(NAME ${T_NAME} COMMAND ${CMAKE_SOURCE_DIR}/tests/support/fbserver.sh run
             ${CMAKE_BINARY_DIR}/fbserver/${T_NAME} -- $<TARGET_FILE:${T_NAME}>)
    set_tests_properties(${T_NAME} PROPERTIES SKIP_RETURN_CODE 77)
  else()
    add_test(NAME ${T_NAME} COMMAND ${T_NAME})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT}
    LABELS "${T_LABELS}"
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;LANG=C.UTF-8;LC_ALL=C.UTF-8;TZ=Asia/Tokyo;HOME=${home};XDG_CONFIG_HOME=${home}/.config;XDG_DATA_HOME=${home}/.local/share;XDG_CACHE_HOME=${home}/.cache;XDG_STATE_HOME=${home}/.local/state;KWIL_BUILD_DIR=${CMAKE_BINARY_DIR}")
  file(MAKE_DIRECTORY ${home}/.config ${home}/.local/share ${home}/.cache ${home}/.local/state)
endfunction()

# kwil_add_desktop_test(NAME name SCRIPT script.sh PROGRAM target
#                       [NO_INITIALDB] [TIMEOUT s])
# A whole-desktop test: SCRIPT (next to the caller's CMakeLists) gets the
# program, the initial backup (unless NO_INITIALDB) and the session tool,
# and runs them on a desktop of its own (tools/desktop-session.sh). Skipped
# (77) where no such desktop can be made.
function(kwil_add_desktop_test)
  cmake_parse_arguments(T "NO_INITIALDB" "NAME;SCRIPT;PROGRAM;TIMEOUT" "" ${ARGN})
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 180)
  endif()
  set(initialdb ${CMAKE_BINARY_DIR}/bin/INITIALDB.FBK)
  if(T_NO_INITIALDB)
    set(initialdb)
  endif()
  add_test(NAME ${T_NAME}
    COMMAND bash ${CMAKE_CURRENT_SOURCE_DIR}/${T_SCRIPT}
      $<TARGET_FILE:${T_PROGRAM}> ${initialdb} ${CMAKE_SOURCE_DIR}/tools/desktop-session.sh)
  set_tests_properties(${T_NAME} PROPERTIES
    TIMEOUT ${T_TIMEOUT} SKIP_RETURN_CODE 77 LABELS desktop)
endfunction()
