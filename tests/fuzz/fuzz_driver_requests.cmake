# The harness bounds user memory to the request record: its own copy_from_user/copy_to_user
# wrap the simulated glue's (see fuzz_driver_requests.cpp).
target_link_options(${_name} PRIVATE
  -Wl,--wrap=pelmix_copy_from_user -Wl,--wrap=pelmix_copy_to_user)
# Coverage feedback from the driver core and its simulated machine, not only from the harness.
target_compile_options(pelmix-core PRIVATE -fsanitize=fuzzer-no-link)
target_compile_options(pelmix-sim PRIVATE -fsanitize=fuzzer-no-link)
