# Cross build of the driver image: clang for a Windows x86-64 target, linked
# by lld-link into a PE32+ boot-service driver.
set(CMAKE_SYSTEM_NAME Generic)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_CXX_COMPILER clang++)
set(CMAKE_TRY_COMPILE_TARGET_TYPE STATIC_LIBRARY)
set(CMAKE_CXX_LINK_EXECUTABLE "lld-link <OBJECTS> /out:<TARGET> <LINK_FLAGS>")
set(HPCPAD_IMAGE ON)
