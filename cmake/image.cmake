# The shipped image: the same core sources, freestanding, with the direct
# physical reads and the compiler support routines.
file(GLOB image_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/firmware/image/*.cpp)

add_executable(hpcpad_image ${HPCPAD_CORE_SOURCES} ${image_sources})
set_target_properties(hpcpad_image PROPERTIES OUTPUT_NAME hpcpad SUFFIX ".efi")
target_include_directories(hpcpad_image PRIVATE ${CMAKE_SOURCE_DIR})
target_compile_options(hpcpad_image PRIVATE
  ${HPCPAD_CORE_FLAGS} ${HPCPAD_WARNINGS}
  --target=x86_64-unknown-windows -Os -ffreestanding -nostdinc++ -fno-stack-protector -mno-stack-arg-probe
  -fno-asynchronous-unwind-tables -fno-unwind-tables
  -ffunction-sections -fdata-sections
  -Wglobal-constructors -Wexit-time-destructors
  -Werror=global-constructors -Werror=exit-time-destructors)
target_link_options(hpcpad_image PRIVATE
  /subsystem:efi_boot_service_driver /entry:DriverEntry /nodefaultlib
  /dll /opt:ref /opt:icf)
