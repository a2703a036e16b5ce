# Packages the driver image as a PI firmware file, hpcpad.ffs, and a test
# volume holding it, hpcpad.fd, both beside the image. The host build runs
# this after linking the tool:
#   cmake -DTOOL=... -DIMAGE=... [-DDEPEX=GUID,...|TRUE] -P cmake/package.cmake
# Without an image yet (the efi preset not built) it only says so.
if(NOT EXISTS "${IMAGE}")
  message(STATUS "hpcpad.ffs not made: no image at ${IMAGE}; build the efi preset, then this again")
  return()
endif()
get_filename_component(image_dir "${IMAGE}" DIRECTORY)
set(arguments package "${IMAGE}" -o "${image_dir}/hpcpad.ffs" --volume "${image_dir}/hpcpad.fd")
if(NOT "${DEPEX}" STREQUAL "")
  list(APPEND arguments --depex "${DEPEX}")
endif()
execute_process(COMMAND "${TOOL}" ${arguments} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "hpcpad package failed (status ${result})")
endif()
