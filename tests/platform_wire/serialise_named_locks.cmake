# The tests of both binaries take the machine-wide lock names ("Access_PCI", ...) and some
# hold them for a second or more; ctest runs them one at a time so that a parallel run never
# times one test out on a lock another test holds.
set_tests_properties(${platform_tests_TESTS} ${platform_wire_tests_TESTS}
                     PROPERTIES RESOURCE_LOCK ardentis_named_locks)
