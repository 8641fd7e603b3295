# Headers that nearly every file of a library pulls in, compiled once per library. The core has
# no windows, so its list stops at QtGui; the window libraries and the tests add what their
# dialogs and test bodies all use.
set(QX_PCH_CORE
  <algorithm> <array> <cmath> <cstdint> <cstring> <functional> <memory> <new> <span> <string>
  <string_view> <vector>
  <QByteArray> <QFile> <QFileInfo> <QImage> <QPainter> <QString> <QStringList>)
set(QX_PCH_GUI ${QX_PCH_CORE}
  <QApplication> <QCheckBox> <QComboBox> <QDialog> <QDialogButtonBox> <QGridLayout> <QGroupBox>
  <QHBoxLayout> <QLabel> <QLineEdit> <QMenu> <QPushButton> <QVBoxLayout> <QWidget>)

# qx_folder_library(<name> <folder> [RECURSE] [EXCLUDE <regex>...] [LINKS <targets...>]
#                   [PRIVATE_LINKS <targets...>])
# A static library of every .cpp file in a source folder. Folders are globbed so that adding a
# file needs no edit here; CONFIGURE_DEPENDS re-runs the glob on every build. LINKS are the
# libraries whose headers the library's own headers include; PRIVATE_LINKS those only its
# sources use.
function(qx_folder_library name folder)
  cmake_parse_arguments(ARG "RECURSE" "" "EXCLUDE;LINKS;PRIVATE_LINKS" ${ARGN})
  if(ARG_RECURSE)
    file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
  else()
    file(GLOB srcs CONFIGURE_DEPENDS ${folder}/*.cpp ${folder}/*.c)
  endif()
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER srcs EXCLUDE REGEX "${rx}")
  endforeach()
  if(NOT srcs)
    # An empty folder still gives a target, so that others can link to it already.
    set(srcs ${CMAKE_SOURCE_DIR}/cmake/empty.cpp)
  endif()
  add_library(${name} STATIC ${srcs})
  target_include_directories(${name} PUBLIC ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE ${ARG_PRIVATE_LINKS})
  # Every core library compiles with the same flags, so they share the first one's header: one
  # large precompile instead of one per library.
  get_property(owner GLOBAL PROPERTY QX_PCH_CORE_OWNER)
  if(owner)
    target_precompile_headers(${name} REUSE_FROM ${owner})
  else()
    target_precompile_headers(${name} PRIVATE ${QX_PCH_CORE})
    set_property(GLOBAL PROPERTY QX_PCH_CORE_OWNER ${name})
  endif()
endfunction()

# qx_lazy_module(<name> <sources...> LINKS <targets...> [FOR <library>])
# A part of the program that needs large libraries of its own, built as a module <name>.so in the
# plug-in folder and loaded the first time it is used (platform/LazyModule.h): the program itself
# does not link those libraries, so a start that never uses them does not load them. The library
# given with FOR calls the module; whatever links it gets the module built too.
function(qx_lazy_module name)
  cmake_parse_arguments(ARG "" "FOR" "LINKS" ${ARGN})
  add_library(${name} MODULE ${ARG_UNPARSED_ARGUMENTS})
  set_target_properties(${name} PROPERTIES PREFIX "" SUFFIX ".so" CXX_VISIBILITY_PRESET hidden)
  target_include_directories(${name} PRIVATE ${CMAKE_SOURCE_DIR}/src)
  target_link_libraries(${name} PRIVATE ${ARG_LINKS})
  if(ARG_FOR)
    add_dependencies(${ARG_FOR} ${name})
  endif()
endfunction()

# The headers of a library whose code a target reaches only through a lazy module.
function(qx_headers_of target)
  foreach(lib IN LISTS ARGN)
    target_include_directories(${target} PRIVATE $<TARGET_PROPERTY:${lib},INTERFACE_INCLUDE_DIRECTORIES>)
  endforeach()
endfunction()

# The shared library file of an imported library: its location, or for a pkg-config target the
# library file among what it links.
function(qx_library_file out target)
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "INTERFACE_LIBRARY")
    get_target_property(links ${target} INTERFACE_LINK_LIBRARIES)
    list(FILTER links INCLUDE REGEX "\\.so(\\.[0-9]+)*$")
    list(LENGTH links count)
    if(NOT count EQUAL 1)
      message(FATAL_ERROR "${target} does not name one shared library: ${links}")
    endif()
  else()
    get_target_property(links ${target} LOCATION)
  endif()
  set(${out} ${links} PARENT_SCOPE)
endfunction()

# qx_lazy_library_stubs(<target> LIBRARY <imported library> [OTHERS <imported libraries...>]
#                       INPUTS <archives and objects...> DEPENDS <targets and files...>)
# Binds <target> to a shared library the first time it calls one of its functions rather than at
# start: the stubs for every function of LIBRARY that INPUTS call (cmake/LazyLibraryStubs.cmake)
# and their binder (src/shell/LazyLibrary.cpp) join the target's sources, and the library is
# linked only as needed, which then is never. OTHERS are linked ahead of it and keep what they
# define. A target may bind several libraries so.
function(qx_lazy_library_stubs target)
  cmake_parse_arguments(ARG "" "LIBRARY" "OTHERS;INPUTS;DEPENDS" ${ARGN})
  qx_library_file(library ${ARG_LIBRARY})
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${library} OUTPUT_VARIABLE dump ERROR_QUIET)
  if(NOT dump MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "No soname found in ${library}")
  endif()
  set(soname ${CMAKE_MATCH_1})
  set(others)
  foreach(other IN LISTS ARG_OTHERS)
    qx_library_file(location ${other})
    list(APPEND others ${location})
  endforeach()
  string(MAKE_C_IDENTIFIER ${soname} id)
  set(stubs ${CMAKE_CURRENT_BINARY_DIR}/${target}_${id}_stubs.s)
  add_custom_command(OUTPUT ${stubs}
    COMMAND ${CMAKE_COMMAND} -DNM=${CMAKE_NM} -DLIBRARY=${library} -DSONAME=${soname}
            "-DOTHERS=$<JOIN:${others},|>" "-DINPUTS=$<JOIN:${ARG_INPUTS},|>" -DOUTPUT=${stubs}
            -P ${CMAKE_SOURCE_DIR}/cmake/LazyLibraryStubs.cmake
    DEPENDS ${ARG_DEPENDS} ${CMAKE_SOURCE_DIR}/cmake/LazyLibraryStubs.cmake
    COMMENT "Writing the stubs of ${soname} for ${target}"
    VERBATIM)
  target_sources(${target} PRIVATE ${stubs})
  target_link_libraries(${target} PRIVATE ${ARG_LIBRARY})
  get_target_property(binder ${target} QX_LAZY_BINDER)
  if(NOT binder)
    set_target_properties(${target} PROPERTIES QX_LAZY_BINDER ON)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/src/shell/LazyLibrary.cpp)
    # The compiler links only the libraries a program needs, except with a sanitizer, where it
    # links all it is given.
    target_link_options(${target} PRIVATE LINKER:--as-needed)
  endif()
endfunction()
