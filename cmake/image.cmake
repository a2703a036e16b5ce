# The shipped image: the same core sources, freestanding, with the direct
# physical reads and the compiler support routines.
#
# The objects are linked twice: build/efi/hpcpad.efi at the default base,
# with a link map (hpcpad.map) for the image tests to inspect, and
# build/efi/hpcpad-rebased.efi at another base, so that the tests can see
# that no byte of the image moves with its base: it holds no absolute address
# and needs no base relocation.
#
# The objects are LLVM bitcode (-flto): lld-link optimises the whole core as
# one module, which inlines across files and drops what no caller reaches.
# The link map then names the one object the link compiled
# ("hpcpad.efi.lto.obj") with a section per function and datum;
# scripts/size_report.py finds each symbol's source folder from the bitcode.
file(GLOB image_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/firmware/image/*.cpp)

add_library(hpcpad_image_objects OBJECT ${HPCPAD_CORE_SOURCES} ${image_sources})
target_include_directories(hpcpad_image_objects PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(hpcpad_image_objects PRIVATE
  ${HPCPAD_CORE_FLAGS} ${HPCPAD_WARNINGS}
  --target=x86_64-unknown-windows -Oz -flto -ffreestanding -nostdinc++ -fno-stack-protector -mno-stack-arg-probe
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections
  -Wglobal-constructors -Wexit-time-destructors
  -Werror=global-constructors -Werror=exit-time-destructors)

set(HPCPAD_IMAGE_LINK_OPTIONS
  /subsystem:efi_boot_service_driver /entry:DriverEntry /nodefaultlib
  /dll /opt:ref /opt:icf /timestamp:0)

add_executable(hpcpad_image $<TARGET_OBJECTS:hpcpad_image_objects>)
set_target_properties(hpcpad_image PROPERTIES OUTPUT_NAME hpcpad SUFFIX ".efi")
target_link_options(hpcpad_image PRIVATE ${HPCPAD_IMAGE_LINK_OPTIONS}
  /lldmap:${CMAKE_BINARY_DIR}/hpcpad.map)

add_executable(hpcpad_image_rebased $<TARGET_OBJECTS:hpcpad_image_objects>)
set_target_properties(hpcpad_image_rebased PROPERTIES OUTPUT_NAME hpcpad-rebased SUFFIX ".efi")
target_link_options(hpcpad_image_rebased PRIVATE ${HPCPAD_IMAGE_LINK_OPTIONS} /base:0x10000000)
