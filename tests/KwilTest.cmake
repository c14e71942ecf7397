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
