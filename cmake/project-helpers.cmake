# Small helpers shared by the folders of the project.

# The linker's map of a binary, beside it in the build tree; its path is the
# target's LINK_MAP property. It tells which library objects the link kept,
# also of a binary linked stripped.
function(write_link_map target)
  set(map ${CMAKE_CURRENT_BINARY_DIR}/${target}.map)
  target_link_options(${target} PRIVATE "LINKER:-Map=${map}")
  set_target_properties(${target} PROPERTIES LINK_MAP ${map})
  set_property(TARGET ${target} APPEND PROPERTY ADDITIONAL_CLEAN_FILES ${map})
endfunction()

# A deliverable: smallest code, unused sections dropped, symbols stripped, a
# link map, the slim runtime in place of the C++ exception runtime (unless
# KESTROVA_SLIM_RUNTIME is off), and its install rule: `cmake --install
# build/<preset> --prefix dist/<preset>` puts the deliverables, and only
# them, into that one folder.
function(make_deliverable target)
  target_link_options(${target} PRIVATE -Wl,--gc-sections -s)
  write_link_map(${target})
  if(WIN32 AND KESTROVA_SLIM_RUNTIME)
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/win32/slim_runtime.cpp)
    set_source_files_properties(${CMAKE_SOURCE_DIR}/win32/slim_runtime.cpp PROPERTIES COMPILE_OPTIONS -fno-lto)
  endif()
  install(TARGETS ${target} RUNTIME DESTINATION .)
endfunction()

# Code that goes into a deliverable neither throws nor asks for type
# information; without the personality routine the exception runtime stays out.
# On i686 nothing unwinds through it either (the system's own exception
# handling there walks a chain on the stack, not tables), so it carries no
# unwind tables: they were a quarter of the setup program. x86_64 keeps them:
# the system walks them to dispatch any exception, the entry-point guard's too
# (and without them GCC there falls back to SJLJ exceptions, which
# slim_runtime.cpp refuses).
#
# For size (-Os) GCC folds each constructor's variants into one body and
# specialises functions to their callers (IPA-SRA). Both make private copies,
# one per object, also of the library's inline functions, which the linker
# would otherwise keep once: every object of the setup program carried its own
# std::string constructors and allocation helper, about 8 KB on win64.
set(SLIM_CODE_OPTIONS -fno-exceptions -fno-rtti -fno-declone-ctor-dtor -fno-ipa-sra)
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  list(APPEND SLIM_CODE_OPTIONS -fno-asynchronous-unwind-tables -fno-unwind-tables)
endif()
function(use_slim_code target)
  if(WIN32)
    target_compile_options(${target} PRIVATE ${SLIM_CODE_OPTIONS})
  endif()
endfunction()

# The setup program is optimised whole at its link (-flto): the link then
# drops what no caller needs and inlines across rooms (17 KB of the 32-bit
# program, 25 KB of the 64-bit one).
# Windows objects carry both their optimiser form and plain code (see the top
# folder), so every other binary links them as plain objects. Two files stay
# out, plain only: system_dlls.cpp, whose import slots the linker must see by
# their names, and slim_runtime.cpp, which the runtime check finds by its object.
function(use_whole_program_link target)
  if(WIN32)
    target_link_options(${target} PRIVATE -flto)
  endif()
endfunction()

# GoogleTest from Debian's sources, built with this tree's compiler (its
# targets come with their GTest:: names).
macro(use_googletest)
  if(NOT TARGET GTest::gtest_main)
    set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    add_subdirectory(/usr/src/googletest ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
  endif()
endmacro()

# A test program run under Wine as one ctest test (GoogleTest lists its cases).
function(add_wine_test name)
  cmake_parse_arguments(ARG "" "TIMEOUT" "" ${ARGN})
  if(NOT WINE_TESTS_RUN)
    return()
  endif()
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wineprefix LABELS wine)
  if(ARG_TIMEOUT)
    set_tests_properties(${name} PROPERTIES TIMEOUT ${ARG_TIMEOUT})
  endif()
  # Every Wine test program takes the prefix's lock: they share its registry
  # and drive C:, and some watch whole folders for anything that changes.
  set_tests_properties(${name} PROPERTIES RESOURCE_LOCK wine-global)
endfunction()
