# Checks the product's version and maker settings and writes them into
# generated/product_version.h of the build tree, which the resource scripts of
# both deliverables include.

foreach(part MAJOR MINOR PATCH TWEAK)
  set(value "${PROJECT_VERSION_${part}}")
  if(NOT value MATCHES "^[0-9]+$" OR value GREATER 65535)
    message(FATAL_ERROR "project VERSION '${PROJECT_VERSION}' needs four parts, each 0 to 65535")
  endif()
endforeach()

# The texts go into resource scripts between double quotes and are read back
# as ANSI text: printable ASCII without a quote or a backslash.
foreach(setting KESTROVA_VENDOR_NAME KESTROVA_COPYRIGHT_YEARS KESTROVA_PRODUCT_NAME)
  if(NOT "${${setting}}" MATCHES "^[ -~]+$" OR "${${setting}}" MATCHES "[\"\\\\]")
    message(FATAL_ERROR "${setting} '${${setting}}' must be printable ASCII without \" or \\")
  endif()
endforeach()

set(KESTROVA_VERSION_COMMAS
    "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},${PROJECT_VERSION_TWEAK}")
set(KESTROVA_LEGAL_COPYRIGHT "Copyright (C) ${KESTROVA_COPYRIGHT_YEARS} ${KESTROVA_VENDOR_NAME}")
set(KESTROVA_GENERATED_DIR ${CMAKE_BINARY_DIR}/generated)
configure_file(${CMAKE_CURRENT_LIST_DIR}/product_version.h.in ${KESTROVA_GENERATED_DIR}/product_version.h @ONLY)
