# Shared compile settings for every target of the project.

# Warnings and string hygiene for our own code.
function(qel_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-missing-field-initializers)
  get_target_property(_links ${target} LINK_LIBRARIES)
  target_compile_definitions(${target} PRIVATE
    QT_NO_CAST_FROM_ASCII
    QT_NO_CAST_TO_ASCII
    QT_NO_URL_CAST_FROM_STRING
    QT_USE_QSTRINGBUILDER
    QT_NO_KEYWORDS
    QEL_VERSION="${PROJECT_VERSION}"
    QEL_BUILD_NUMBER="${QEL_BUILD_NUMBER}")
endfunction()

# One precompiled header, built once and shared by every Qt-heavy target, on
# demand. In the optimised build its saving is lost in the noise (the time
# goes into optimisation, not parsing), and GCC does not build a precompiled
# header byte for byte the same twice, so ccache could not share objects
# compiled against it between checkouts: it is off by default.
option(QEL_PCH "Compile against one shared precompiled header" OFF)

add_library(qel_pch STATIC ${PROJECT_SOURCE_DIR}/cmake/qel_pch.cpp)
qel_target_defaults(qel_pch)
target_link_libraries(qel_pch PRIVATE Qt6::Core nlohmann_json::nlohmann_json)
if(QEL_PCH)
  target_precompile_headers(qel_pch PRIVATE ${PROJECT_SOURCE_DIR}/cmake/qel_pch.h)
endif()

function(qel_target_pch target)
  if(QEL_PCH)
    target_precompile_headers(${target} REUSE_FROM qel_pch)
  endif()
endfunction()

# Sources compiled a few files at a time (a unity build): most of a file's
# compile time goes into the Qt, JSON and record headers it shares with its
# neighbours. Application and test targets alike.
function(qel_batched_target target)
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 6)
  # In a batch GCC takes one file's anonymous namespace for a header's and
  # warns about every class that holds one of its types.
  target_compile_options(${target} PRIVATE -Wno-subobject-linkage)
endfunction()

# What App shows of itself: nothing but what is marked QEL_EXPORT (the
# generated qel_export.h), which the host and the test programs use. Its own
# sources and the static libraries linked whole into it are compiled so.
set(QEL_EXPORT_INCLUDE_DIR ${CMAKE_BINARY_DIR}/generated/export)
include(GenerateExportHeader)
function(qel_hidden_by_default target)
  set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PUBLIC ${QEL_EXPORT_INCLUDE_DIR})
  # What goes into App is compiled as App's own code (the export, not the
  # import, side of the macro where the two differ).
  target_compile_definitions(${target} PRIVATE App_EXPORTS)
endfunction()

# A static library of application logic that goes whole into the App library;
# the test programs that reach its internals link it instead of App.
function(qel_add_logic_library target)
  add_library(${target} STATIC)
  qel_target_defaults(${target})
  qel_batched_target(${target})
  qel_target_pch(${target})
  qel_hidden_by_default(${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QEL_LOGIC_LIBRARIES ${target})
endfunction()

# Links the view kit whole, so its QML types register when the program loads.
function(qel_link_widgets target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,app_widgets>")
endfunction()

# A shared library linked lean, by the flags the linker has: its relative
# relocations packed (DT_RELR, a bitmap of the words to relocate instead of
# 24 bytes each, which the loader reads whole at start), and the static
# initialisers (.text.startup), the cold paths (.text.unlikely) and the hot
# code each kept together instead of spread through the code of every unit.
# A toolchain without them links plainly. A linker that only warns about a
# flag (GNU ld ignores -z values it does not know) does not have it.
function(qel_check_linker_flag flag result)
  set(CMAKE_REQUIRED_LINK_OPTIONS ${QEL_LINKER_OPTIONS} ${flag})
  check_cxx_source_compiles("int main() { return 0; }" ${result} FAIL_REGEX "warning" "ignored" "unknown")
endfunction()
qel_check_linker_flag(LINKER:-z,pack-relative-relocs QEL_LINKER_PACKS_RELOCATIONS)
qel_check_linker_flag(LINKER:-z,keep-text-section-prefix QEL_LINKER_KEEPS_TEXT_PREFIXES)
qel_check_linker_flag(LINKER:-O1 QEL_LINKER_OPTIMISES)
function(qel_lean_shared_library target)
  if(QEL_LINKER_PACKS_RELOCATIONS)
    target_link_options(${target} PRIVATE LINKER:-z,pack-relative-relocs)
  endif()
  if(QEL_LINKER_KEEPS_TEXT_PREFIXES)
    target_link_options(${target} PRIVATE LINKER:-z,keep-text-section-prefix)
  endif()
  if(QEL_LINKER_OPTIMISES)
    target_link_options(${target} PRIVATE LINKER:-O1)
  endif()
endfunction()
