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

# A static library of application logic that goes whole into the App library.
function(qel_add_logic_library target)
  add_library(${target} STATIC)
  qel_target_defaults(${target})
  qel_batched_target(${target})
  qel_target_pch(${target})
  target_include_directories(${target} PUBLIC ${PROJECT_SOURCE_DIR}/app ${PROJECT_SOURCE_DIR})
  set_property(GLOBAL APPEND PROPERTY QEL_LOGIC_LIBRARIES ${target})
endfunction()

# Links the view kit whole, so its QML types register when the program loads.
function(qel_link_widgets target)
  target_link_libraries(${target} PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,app_widgets>")
endfunction()

# Links a shared library's functions in the order of a list of their
# (mangled) names, gzip-compressed: the functions the program runs at start
# come first and together, so the start touches, and the kernel keeps
# resident, a few contiguous pages of code instead of nearly all of it.
# scripts/order_start_code.py makes the list. Names the code no longer has are
# skipped without a word, so a stale list only costs memory; without lld, or
# without the list, the library links in the usual order.
function(qel_order_start_code target packed)
  if(NOT QEL_LLD OR NOT EXISTS ${packed})
    return()
  endif()
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${packed})
  get_filename_component(_name ${packed} NAME_WLE)
  set(_list ${CMAKE_CURRENT_BINARY_DIR}/${_name})
  execute_process(
    COMMAND ${Python3_EXECUTABLE} -c
      "import gzip, sys; open(sys.argv[2], 'wb').write(gzip.open(sys.argv[1]).read())"
      ${packed} ${_list}.new
    RESULT_VARIABLE _unpacked)
  if(NOT _unpacked EQUAL 0)
    message(WARNING "${packed} could not be unpacked: ${target} links in the usual order")
    return()
  endif()
  # Rewritten only when it changed, so a configure run does not relink.
  file(COPY_FILE ${_list}.new ${_list} ONLY_IF_DIFFERENT)
  file(REMOVE ${_list}.new)
  target_link_options(${target} PRIVATE "LINKER:--symbol-ordering-file=${_list}"
    "LINKER:--no-warn-symbol-ordering")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_list})
endfunction()
