# Qt's headers and the standard library's, parsed once a build rather than
# once a file: they are most of what each file costs to compile (a file that
# includes <QtTest> spends about half its time on them), and the clean build
# plus every test has ten minutes on two cores. Two sets, as a file's
# macros decide which a compiler may use: one for the Qt Core floors and the
# tests beneath the window, one with the widgets. A target that cannot use
# its set still builds, only slower (GCC says why, through -Winvalid-pch).
option(DUNMARROW_SHARED_HEADERS "Parse Qt's headers once for every target" ON)

if(DUNMARROW_SHARED_HEADERS)
  set(_dunmarrow_system_headers <algorithm> <atomic> <chrono> <cstdint> <cstring> <functional> <memory>
    <optional> <string> <string_view> <utility> <vector> <cerrno> <fcntl.h> <sys/stat.h> <unistd.h>)
  file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/qt_headers.cpp CONTENT "// Compiled only to make the shared headers.\n")

  add_library(dunmarrow_qt_core_headers OBJECT ${CMAKE_BINARY_DIR}/qt_headers.cpp)
  target_link_libraries(dunmarrow_qt_core_headers PRIVATE Qt6::Core)
  target_precompile_headers(dunmarrow_qt_core_headers PRIVATE <QtCore/QtCore> ${_dunmarrow_system_headers})

  add_library(dunmarrow_qt_widgets_headers OBJECT ${CMAKE_BINARY_DIR}/qt_headers.cpp)
  target_link_libraries(dunmarrow_qt_widgets_headers PRIVATE Qt6::Widgets)
  target_precompile_headers(dunmarrow_qt_widgets_headers PRIVATE
    <QtCore/QtCore> <QtGui/QtGui> <QtWidgets/QtWidgets> ${_dunmarrow_system_headers})
  set_target_properties(dunmarrow_qt_core_headers dunmarrow_qt_widgets_headers PROPERTIES AUTOMOC OFF AUTORCC OFF)
  # The same warnings as their users: -Wpedantic alone changes a predefined macro.
  target_compile_options(dunmarrow_qt_core_headers PRIVATE ${DUNMARROW_WARNINGS})
  target_compile_options(dunmarrow_qt_widgets_headers PRIVATE ${DUNMARROW_WARNINGS})
endif()

# Whether `target` reaches Qt Widgets through the libraries it links.
function(_dunmarrow_links_widgets target result)
  set(found OFF)
  get_target_property(type ${target} TYPE)
  set(libraries "")
  if(NOT type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(direct ${target} LINK_LIBRARIES)
    if(direct)
      list(APPEND libraries ${direct})
    endif()
  endif()
  get_target_property(interface ${target} INTERFACE_LINK_LIBRARIES)
  if(interface)
    list(APPEND libraries ${interface})
  endif()
  foreach(library IN LISTS libraries)
    if(library STREQUAL "Qt6::Widgets")
      set(found ON)
    elseif(library MATCHES "^dunmarrow_" AND TARGET ${library})
      _dunmarrow_links_widgets(${library} below)
      if(below)
        set(found ON)
      endif()
    endif()
  endforeach()
  set(${result} ${found} PARENT_SCOPE)
endfunction()

# Gives `target` the shared headers its links call for, once every target's
# links are known (the end of the top-level CMakeLists).
function(dunmarrow_shared_headers target)
  if(DUNMARROW_SHARED_HEADERS)
    # A deferred call reads its arguments when it runs: the name goes in now.
    cmake_language(EVAL CODE
      "cmake_language(DEFER DIRECTORY [[${PROJECT_SOURCE_DIR}]] CALL _dunmarrow_reuse_headers [[${target}]])")
  endif()
endfunction()

function(_dunmarrow_reuse_headers target)
  _dunmarrow_links_widgets(${target} widgets)
  if(widgets)
    target_precompile_headers(${target} REUSE_FROM dunmarrow_qt_widgets_headers)
  else()
    target_precompile_headers(${target} REUSE_FROM dunmarrow_qt_core_headers)
  endif()
endfunction()
