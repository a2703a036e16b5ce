# The host build: the core linked with the simulated platform, for tests, the
# command-line tool, benchmarks and fuzzing.
find_package(GTest REQUIRED)
find_package(nlohmann_json 3 REQUIRED)
include(GoogleTest)
enable_testing()

# The driver core, one library per floor, each linked only to the floor
# below it (and so to every floor under that): a call that runs upward fails
# to link. include/ holds only headers.
add_library(hpcpad_include INTERFACE)
target_include_directories(hpcpad_include INTERFACE ${CMAKE_SOURCE_DIR})
set(floor_below hpcpad_include)
foreach(floor IN LISTS HPCPAD_CORE_DIRS)
  file(GLOB floor_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/${floor}/*.cpp)
  add_library(hpcpad_${floor} STATIC ${floor_sources})
  target_link_libraries(hpcpad_${floor} PUBLIC ${floor_below})
  target_compile_options(hpcpad_${floor} PRIVATE ${HPCPAD_CORE_FLAGS} ${HPCPAD_WARNINGS})
  set(floor_below hpcpad_${floor})
endforeach()

# The bridge search without its memo (topology/plain/), a link seam: its
# definition of the search's pass, linked as an object, keeps the driver's
# out of the test program and the benchmark that hold the memo against it.
add_library(hpcpad_plain_search OBJECT ${CMAKE_SOURCE_DIR}/topology/plain/plain_bridge_search.cpp)
target_link_libraries(hpcpad_plain_search PUBLIC hpcpad_topology)
target_compile_options(hpcpad_plain_search PRIVATE ${HPCPAD_CORE_FLAGS} ${HPCPAD_WARNINGS})

# The simulator, by concern. The host's physical reads are served by the
# simulated hardware: the firmware floor takes them from there as the image
# takes them from its direct loads, without the simulator depending on the
# core.
function(hpcpad_sim_library name dir)
  file(GLOB sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/sim/${dir}/*.cpp)
  list(FILTER sources EXCLUDE REGEX "/host_physical_read\\.cpp$")
  add_library(${name} STATIC ${sources})
  target_compile_options(${name} PRIVATE ${HPCPAD_WARNINGS})
  target_link_libraries(${name} PUBLIC ${ARGN})
endfunction()
hpcpad_sim_library(hpcpad_sim_firmware firmware hpcpad_include)
hpcpad_sim_library(hpcpad_sim_hardware hardware hpcpad_include)
hpcpad_sim_library(hpcpad_sim_platform platform hpcpad_sim_firmware hpcpad_sim_hardware)
# Text every report shows: escapes and the names of functions, which the
# simulator's problems and the tools share.
hpcpad_sim_library(hpcpad_sim_text text hpcpad_include)
hpcpad_sim_library(hpcpad_sim_boot boot hpcpad_driver hpcpad_sim_platform hpcpad_sim_text)

add_library(hpcpad_host_physical STATIC ${CMAKE_SOURCE_DIR}/sim/hardware/host_physical_read.cpp)
target_compile_options(hpcpad_host_physical PRIVATE ${HPCPAD_WARNINGS})
target_link_libraries(hpcpad_host_physical PUBLIC hpcpad_sim_hardware)
target_link_libraries(hpcpad_firmware INTERFACE hpcpad_host_physical)

# The tool, one library per room of tools/, from the bottom: each room is
# linked only to the room below it (and so to every room under that), as the
# core's floors are, so a call that runs upward fails to link. The lowest
# room takes the simulator and the JSON library.
set(HPCPAD_TOOL_ROOMS text files platform lspci live fit report image package commands)
set(room_below hpcpad_sim_boot nlohmann_json::nlohmann_json ${CMAKE_DL_LIBS})
foreach(room IN LISTS HPCPAD_TOOL_ROOMS)
  file(GLOB room_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tools/${room}/*.cpp)
  list(FILTER room_sources EXCLUDE REGEX "/tools/commands/main\\.cpp$")
  add_library(hpcpad_tool_${room} STATIC ${room_sources})
  target_include_directories(hpcpad_tool_${room} PUBLIC ${CMAKE_SOURCE_DIR})
  target_compile_options(hpcpad_tool_${room} PRIVATE ${HPCPAD_WARNINGS})
  target_link_libraries(hpcpad_tool_${room} PUBLIC ${room_below})
  set(room_below hpcpad_tool_${room})
endforeach()
# The whole tool: the top room and everything under it.
add_library(hpcpad_tool INTERFACE)
target_link_libraries(hpcpad_tool INTERFACE ${room_below})

add_executable(hpcpad ${CMAKE_SOURCE_DIR}/tools/commands/main.cpp)
target_link_libraries(hpcpad PRIVATE hpcpad_tool)
target_compile_options(hpcpad PRIVATE ${HPCPAD_WARNINGS})

# One test program per folder under tests/, linked with its floor (and so
# the floors below it) and the simulator; tests of the whole driver, the sim,
# the tool and the image link everything.
set(HPCPAD_IMAGE_PATH "${CMAKE_SOURCE_DIR}/build/efi/hpcpad.efi" CACHE FILEPATH
    "The built driver image the image tests read")

# The firmware file build/efi/hpcpad.ffs and the test volume hpcpad.fd beside
# the image, made by the tool on every build (it takes milliseconds).
set(HPCPAD_FFS_DEPEX "" CACHE STRING
    "What hpcpad.ffs depends on: empty for the driver's own protocols, GUID,GUID,... or TRUE")
add_custom_target(hpcpad_package ALL
  COMMAND ${CMAKE_COMMAND} -DTOOL=$<TARGET_FILE:hpcpad> -DIMAGE=${HPCPAD_IMAGE_PATH}
          -DDEPEX=${HPCPAD_FFS_DEPEX} -P ${CMAKE_SOURCE_DIR}/cmake/package.cmake
  COMMENT "Packaging the image as hpcpad.ffs and hpcpad.fd"
  VERBATIM)
add_dependencies(hpcpad_package hpcpad)
file(GLOB test_dirs LIST_DIRECTORIES true CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/tests/*)
foreach(test_dir IN LISTS test_dirs)
  if(NOT IS_DIRECTORY ${test_dir})
    continue()
  endif()
  get_filename_component(name ${test_dir} NAME)
  file(GLOB test_sources CONFIGURE_DEPENDS ${test_dir}/*.cpp)
  if(NOT test_sources)
    continue()
  endif()
  if(name STREQUAL "driver")
    set(test_links hpcpad_sim_boot)
  elseif(name IN_LIST HPCPAD_CORE_DIRS)
    set(test_links hpcpad_${name} hpcpad_sim_platform)
  else()
    set(test_links hpcpad_tool)
  endif()
  if(name STREQUAL "topology")
    list(APPEND test_links hpcpad_plain_search)
  endif()
  add_executable(test_${name} ${test_sources})
  target_link_libraries(test_${name} PRIVATE ${test_links} GTest::gtest GTest::gtest_main)
  target_compile_options(test_${name} PRIVATE ${HPCPAD_WARNINGS})
  target_compile_definitions(test_${name} PRIVATE
    HPCPAD_IMAGE_PATH="${HPCPAD_IMAGE_PATH}"
    HPCPAD_SOURCE_DIR="${CMAKE_SOURCE_DIR}"
    HPCPAD_TOOL_PATH="$<TARGET_FILE:hpcpad>"
    HPCPAD_FFS_DEPEX="${HPCPAD_FFS_DEPEX}")
  add_dependencies(test_${name} hpcpad)
  gtest_discover_tests(test_${name} DISCOVERY_TIMEOUT 60)
endforeach()

find_package(benchmark QUIET)
if(benchmark_FOUND)
  file(GLOB bench_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/bench/*.cpp)
  foreach(bench_source IN LISTS bench_sources)
    get_filename_component(name ${bench_source} NAME_WE)
    add_executable(${name} ${bench_source})
    target_link_libraries(${name} PRIVATE hpcpad_tool benchmark::benchmark)
    if(name STREQUAL "boot_bench")
      target_link_libraries(${name} PRIVATE hpcpad_plain_search)
    endif()
    target_compile_definitions(${name} PRIVATE HPCPAD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
  endforeach()
  # The print benchmark's second yardstick, {fmt}: for the benchmark alone.
  find_package(fmt REQUIRED)
  target_link_libraries(print_bench PRIVATE fmt::fmt)
endif()

# libFuzzer targets, one per fuzz/*.cpp; `fuzzers` builds them all.
if(HPCPAD_FUZZ)
  # The simulated firmware and hardware stand in for the platform, they are
  # not under test: without coverage feedback in them a configuration read
  # costs a fraction, and the fuzzer's feedback stays on the driver and tool.
  foreach(sim_library hpcpad_sim_firmware hpcpad_sim_hardware hpcpad_sim_platform
        hpcpad_sim_boot hpcpad_host_physical)
    target_compile_options(${sim_library} PRIVATE -fno-sanitize=fuzzer-no-link)
  endforeach()
  add_custom_target(fuzzers)
  file(GLOB fuzz_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/fuzz/*.cpp)
  foreach(fuzz_source IN LISTS fuzz_sources)
    get_filename_component(name ${fuzz_source} NAME_WE)
    add_executable(${name} ${fuzz_source})
    target_link_libraries(${name} PRIVATE hpcpad_tool)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    target_compile_definitions(${name} PRIVATE HPCPAD_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
    add_dependencies(fuzzers ${name})
  endforeach()
endif()
