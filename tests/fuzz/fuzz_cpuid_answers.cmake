# The fake kernel interface of the unit tests serves the fuzzed CPUID answers.
target_include_directories(fuzz_cpuid_answers PRIVATE ${CMAKE_SOURCE_DIR}/tests)
