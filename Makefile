# Front door for the two everyday commands (make demo, make test) and their relatives.
# The real build is CMake + Ninja in build/ (and build-asan/ for the sanitizer run).

BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
MACHINE    ?=
JOBS       ?= $(shell nproc)

.PHONY: all deps build demo test test-asan fuzz clean module install uninstall test-kernel

all: build

deps:
	@scripts/install-deps

$(BUILD)/build.ninja: | deps
	cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo

build: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS)

# Build and run the monitor (on the simulated machine once one exists).
demo: build
	@scripts/demo $(BUILD) $(MACHINE)

# Build and run every test, in a /dev/shm of their own where the machine allows one: the lock
# objects the tests make and break are not the machine's.
test: build
	@scripts/install-deps metrics
	tests/support/private-shm ctest --test-dir $(BUILD) --output-on-failure -j $(JOBS)

# The whole suite again with AddressSanitizer and UndefinedBehaviorSanitizer.
test-asan: deps
	cmake -S . -B $(ASAN_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DARDENTIS_SANITIZE=ON
	cmake --build $(ASAN_BUILD) -j $(JOBS)
	@scripts/install-deps metrics
	tests/support/private-shm ctest --test-dir $(ASAN_BUILD) --output-on-failure -j $(JOBS)

# libFuzzer targets (clang). FUZZ_SECONDS bounds each target's run.
FUZZ_SECONDS ?= 60
fuzz: deps
	CC=clang CXX=clang++ cmake -S . -B $(FUZZ_BUILD) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DARDENTIS_FUZZ=ON
	cmake --build $(FUZZ_BUILD) -j $(JOBS)
	@scripts/run-fuzzers $(FUZZ_BUILD) $(FUZZ_SECONDS)

# The pelmix kernel module, against the running kernel's headers or KDIR=.
MODULE_BUILD   ?= build-module
# The driver version the core reports (0x20301 is 2.3.1) names the DKMS package.
MODULE_VERSION := $(shell v=$$(grep -o 'PELMIX_DRIVER_VERSION 0x[0-9A-Fa-f]*' driver/pelmix_ioctl.h | cut -d' ' -f2); \
                    echo $$((v >> 16)).$$(((v >> 8) & 255)).$$((v & 255)))
KDIR           ?= /lib/modules/$(shell uname -r)/build
module:
	@[ -d "$(KDIR)" ] || scripts/install-deps module || { \
	  echo "make module: no kernel headers at $(KDIR); install the headers of your kernel" \
	       "or pass KDIR=/path/to/headers" >&2; exit 1; }
	driver/linux/stage-source $(MODULE_BUILD)/pelmix $(MODULE_VERSION)
	$(MAKE) -C $(KDIR) M=$(abspath $(MODULE_BUILD)/pelmix) -j $(JOBS) modules
	@echo "module: $(MODULE_BUILD)/pelmix/pelmix.ko"

# ardentis with pcidevs.txt beside it, and the module as a DKMS package that DKMS builds
# for the running kernel (where its headers are installed) and for every later kernel.
PREFIX ?= /usr/local
install: deps $(BUILD)/build.ninja
	cmake --build $(BUILD) -j $(JOBS) --target ardentis pcidevs
	@scripts/install-deps dkms
	@MODULE_VERSION=$(MODULE_VERSION) PREFIX=$(PREFIX) BUILD=$(BUILD) scripts/install-ardentis install

uninstall:
	@MODULE_VERSION=$(MODULE_VERSION) PREFIX=$(PREFIX) BUILD=$(BUILD) scripts/install-ardentis uninstall

# The module in a real Debian kernel under QEMU, driven by the real program.
test-kernel: deps $(BUILD)/build.ninja
	@BUILD=$(BUILD) MODULE_VERSION=$(MODULE_VERSION) tests/kernel/test-kernel

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(MODULE_BUILD) build-kernel-test
