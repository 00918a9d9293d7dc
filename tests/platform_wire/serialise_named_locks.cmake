# Within one run the tests of both binaries share lock names (each binary keeps its locks
# apart from other processes by its process id, but ctest starts one process per test) and
# some hold a lock for a second or more; ctest runs them one at a time so that a parallel run
# never times one test out on a lock another test holds.
set_tests_properties(${platform_tests_TESTS} ${platform_wire_tests_TESTS}
                     PROPERTIES RESOURCE_LOCK ardentis_named_locks)
