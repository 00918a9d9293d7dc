# The dump reader and the machine writer live in their own library.
target_link_libraries(fuzz_dump_reader PRIVATE ardentis-replay)
