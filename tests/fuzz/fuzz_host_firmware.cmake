# The glue's parsers alone: pelmix-host itself implements the glue the simulated machine
# implements too, so it is not linked here.
target_sources(fuzz_host_firmware PRIVATE ${CMAKE_SOURCE_DIR}/driver/host/ecam_windows.cpp
                                          ${CMAKE_SOURCE_DIR}/driver/host/system_ram.cpp)
