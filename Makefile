# Thin wrapper over CMake; see README.md. Every target first has tools/install-deps
# install what it needs and is missing (it says what and why).
BUILD ?= build
JOBS ?= $(shell nproc)
PREFIX ?= /usr/local
# More options for the configure of $(BUILD), e.g. CMAKE_FLAGS=-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON
CMAKE_FLAGS ?=

configure = cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKELMOR_WERROR=ON $(CMAKE_FLAGS) >/dev/null

.PHONY: all build programs run test asan bench install clean

all: build

# Everything, the tests too when GoogleTest is there.
build:
	tools/install-deps run
	$(configure)
	cmake --build $(BUILD) -j $(JOBS)

# Only kelmor and kelmor-arc, so that a first start never waits for the tests.
programs:
	tools/install-deps run
	$(configure)
	cmake --build $(BUILD) -j $(JOBS) --target kelmor_programs

run: programs
	mkdir -p data
	cd data && $(abspath $(BUILD))/kelmor

test:
	tools/install-deps test
	$(configure)
	cmake --build $(BUILD) -j $(JOBS)
	cd $(BUILD) && ctest --output-on-failure --no-tests=error -j $(JOBS)

asan:
	tools/install-deps test
	cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DKELMOR_WERROR=ON -DKELMOR_SANITIZE=ON >/dev/null
	cmake --build build-asan -j $(JOBS)
	cd build-asan && ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1 ctest --output-on-failure --no-tests=error -j $(JOBS)

bench:
	tools/install-deps bench
	cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DKELMOR_BENCH=ON >/dev/null
	cmake --build build-bench -j $(JOBS) --target kelmor_bench
	./build-bench/kelmor_bench

install: programs
	cmake --install $(BUILD) --prefix $(PREFIX)

clean:
	rm -rf $(BUILD) build-asan build-bench
