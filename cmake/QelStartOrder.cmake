# Linux only: App's code linked in the order a signed-out first start runs
# it, so that the start touches, and the kernel keeps resident, a few
# contiguous pages of code instead of pages spread through all of it.
#
# Off by default: the list (app/app_start_order.txt.gz, made by
# scripts/order_start_code.py under callgrind and gdb) names functions by
# their mangled names, and loses a part of them whenever code or a QML file
# on the start path changes; names the code no longer has are skipped without
# a word. It needs lld (--symbol-ordering-file).

option(QEL_ORDER_START_CODE "Link App's start code first, from app/app_start_order.txt.gz (lld)" OFF)
if(NOT QEL_ORDER_START_CODE)
  return()
endif()
if(NOT QEL_LINKS_WITH_LLD)
  message(WARNING "QEL_ORDER_START_CODE needs lld: App links in the usual order")
  return()
endif()

# Every function of App in a section of its own (the logic libraries, the
# views, the kit and the compiled QML alike), so that the link can place the
# code the start runs together instead of leaving it spread through the code
# of every unit; the data of the compiled QML documents (and of the views)
# too, so the documents the start loads are placed together.
add_compile_options(-ffunction-sections)
set(QEL_START_ORDER_DATA_SECTIONS -fdata-sections)

# Links a shared library's functions in the order of a list of their
# (mangled) names, gzip-compressed.
function(qel_order_start_code target packed)
  if(NOT EXISTS ${packed})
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
  target_compile_options(${target} PRIVATE ${QEL_START_ORDER_DATA_SECTIONS})
  target_link_options(${target} PRIVATE "LINKER:--symbol-ordering-file=${_list}"
    "LINKER:--no-warn-symbol-ordering")
  set_property(TARGET ${target} APPEND PROPERTY LINK_DEPENDS ${_list})
endfunction()

# The maker of the list reads callgrind's compressed names and gdb's notes of
# the compiled QML as its fixture expects.
add_test(NAME start_order_fixture COMMAND python3 ${PROJECT_SOURCE_DIR}/scripts/order_start_code.py --self-test)
set_tests_properties(start_order_fixture PROPERTIES LABELS common)
